// SPDX-License-Identifier: GPL-3.0-or-later
// Pushes and replaces rows of random lengths and values (NaN and infinities
// included) in a WaterfallBuffer and checks every cell, the row extremes, the
// rows' times and the value range against a plain vector of rows, newest first.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "history/waterfall_buffer.h"

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

double value_of(std::uint8_t b) {
    switch (b) {
        case 255:
            return kNaN;
        case 254:
            return kInf;
        case 253:
            return -kInf;
        default:
            return (double(b) - 128.0) / 7.0;
    }
}

// Smallest and largest finite value, NaN when there is none.
void extremes(const std::vector<double>& v, double& low, double& high) {
    low = high = kNaN;
    for (double x : v) {
        if (!std::isfinite(x)) continue;
        if (std::isnan(low) || x < low) low = x;
        if (std::isnan(high) || x > high) high = x;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int depth = 1 + data[0] % 20;
    const int bins = 1 + data[1] % 40;
    size_t at = 2;
    const auto next = [&] { return at < size ? data[at++] : std::uint8_t(0); };

    WaterfallBuffer history(depth, bins);
    std::vector<std::vector<double>> model(size_t(depth), std::vector<double>(size_t(bins), kNaN));
    // Each row's time: pushes are numbered, a replaced (loaded) row has none.
    std::vector<std::int64_t> times(size_t(depth), WaterfallBuffer::no_time);
    std::int64_t clock = 0;

    while (at < size) {
        const std::uint8_t op = next();
        std::vector<double> row(op % 48);  // shorter and longer than N
        for (double& x : row) x = value_of(next());
        std::vector<double> padded(size_t(bins), kNaN);
        std::copy_n(row.begin(), std::min(row.size(), padded.size()), padded.begin());
        if (op & 0x80) {
            const int r = next() % depth;
            history.set_row(r, row);
            model[size_t(r)] = padded;
            times[size_t(r)] = WaterfallBuffer::no_time;
        } else {
            history.push_row(row, ++clock);
            model.insert(model.begin(), padded);
            model.pop_back();
            times.insert(times.begin(), clock);
            times.pop_back();
        }

        std::vector<double> all_cells;
        for (int r = 0; r < depth; ++r) {
            const auto& want = model[size_t(r)];
            check(history.row_time(r) == times[size_t(r)], "a row's time differs");
            for (int c = 0; c < bins; ++c)
                check(same(history.at(r, c), want[size_t(c)]) &&
                          same(history.row(r)[size_t(c)], want[size_t(c)]),
                      "a cell differs");
            double low, high;
            extremes(want, low, high);
            check(same(history.row_min(r), low) && same(history.row_max(r), high),
                  "row extremes differ");
            all_cells.insert(all_cells.end(), want.begin(), want.end());
        }
        double low, high, want_low, want_high;
        history.value_range(low, high);
        extremes(all_cells, want_low, want_high);
        check(same(low, want_low) && same(high, want_high), "value range differs");
    }
    return 0;
}
