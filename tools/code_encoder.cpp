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

// For each power of two 2^e, the index of the first magnitude at or above it:
// the search for a magnitude in [2^e, 2^(e+1)) needs only the few between.
constexpr int kExponents = 40;
const std::array<std::size_t, kExponents + 1>& exponent_starts() {
    static const auto starts = [] {
        std::array<std::size_t, kExponents + 1> s{};
        const auto& ladder = magnitude_ladder();
        for (int e = 0; e <= kExponents; ++e)
            s[size_t(e)] =
                size_t(std::lower_bound(ladder.begin(), ladder.end(), std::ldexp(1.0, e),
                                        [](const Entry& x, double v) { return x.magnitude < v; }) -
                       ladder.begin());
        return s;
    }();
    return starts;
}
}  // namespace

std::uint8_t encode_magnitude(double magnitude) {
    if (!(magnitude > 0)) return 0;  // also NaN
    const auto& ladder = magnitude_ladder();
    auto first = ladder.begin(), last = ladder.end();
    const int e = std::ilogb(magnitude);
    if (e >= 0 && e < kExponents) {
        // The first magnitude at or above this one lies between these.
        const auto& starts = exponent_starts();
        first = ladder.begin() + std::ptrdiff_t(starts[size_t(e)]);
        last = ladder.begin() + std::ptrdiff_t(std::min(starts[size_t(e) + 1] + 1, ladder.size()));
    }
    const auto above = std::lower_bound(
        first, last, magnitude, [](const Entry& x, double value) { return x.magnitude < value; });
    if (above == ladder.end()) return ladder.back().code;
    if (above == ladder.begin()) return above->code;
    const auto below = above - 1;
    return magnitude - below->magnitude <= above->magnitude - magnitude ? below->code : above->code;
}
