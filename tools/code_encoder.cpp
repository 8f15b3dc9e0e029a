#include "tools/code_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
struct Entry {
    double magnitude;
    std::uint8_t code;
};

// The distinct magnitudes in ascending order, each with its smallest code.
const std::vector<Entry>& magnitude_ladder() {
    static const std::vector<Entry> ladder = [] {
        std::vector<Entry> all;
        for (int b = 0; b < 256; ++b)
            all.push_back({code_magnitude(std::uint8_t(b)), std::uint8_t(b)});
        std::stable_sort(all.begin(), all.end(),
                         [](const Entry& a, const Entry& b) { return a.magnitude < b.magnitude; });
        std::vector<Entry> distinct;
        for (const Entry& e : all)
            if (distinct.empty() || distinct.back().magnitude != e.magnitude) distinct.push_back(e);
        return distinct;
    }();
    return ladder;
}
}  // namespace

std::uint8_t encode_magnitude(double magnitude) {
    if (!(magnitude > 0)) return 0;  // also NaN
    const auto& ladder = magnitude_ladder();
    const auto above =
        std::lower_bound(ladder.begin(), ladder.end(), magnitude,
                         [](const Entry& e, double value) { return e.magnitude < value; });
    if (above == ladder.end()) return ladder.back().code;
    if (above == ladder.begin()) return above->code;
    const auto below = above - 1;
    return magnitude - below->magnitude <= above->magnitude - magnitude ? below->code : above->code;
}
