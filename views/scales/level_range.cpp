// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/scales/level_range.h"

#include <algorithm>
#include <cmath>

#include "history/waterfall_buffer.h"

// Reduces levels to a low-high span and turns such a span into a level axis. The region version of
// finite_range starts from an empty optional and merges row extremes or single cells through
// widen, so an empty result means no finite level was met. follow_levels keeps no state: the
// caller passes the current span in and gets back either that span or a freshly fitted one.
void widen(std::optional<LevelSpan>& r, double lo, double hi) {
    if (!r)
        r = LevelSpan{lo, hi};
    else {
        r->low = std::min(r->low, lo);
        r->high = std::max(r->high, hi);
    }
}

namespace {
void scan(std::optional<LevelSpan>& r, const double* v, int count) {
    for (int c = 0; c < count; ++c)
        if (std::isfinite(v[c])) widen(r, v[c], v[c]);
}
}  // namespace

std::optional<LevelSpan> finite_range(const WaterfallBuffer& history) {
    double low, high;
    history.value_range(low, high);
    if (std::isnan(low)) return std::nullopt;
    return LevelSpan{low, high};
}

std::optional<LevelSpan> finite_range(const WaterfallBuffer& history, int row0, int row1, int col0,
                                      int col1) {
    row0 = std::max(row0, 0);
    row1 = std::min(row1, history.depth());
    col0 = std::max(col0, 0);
    col1 = std::min(col1, history.bins());
    std::optional<LevelSpan> r;
    // Without this return, a col0 beyond the last bin would make scan's pointer start past the end
    // of the row.
    if (col0 >= col1) return r;
    const bool whole_rows = col0 == 0 && col1 == history.bins();
    for (int row = row0; row < row1; ++row) {
        const double lo = history.row_min(row);
        if (std::isnan(lo)) continue;  // no finite value in the row
        // A row's extremes are of its finite values: whole rows need no scan.
        if (whole_rows)
            widen(r, lo, history.row_max(row));
        else
            scan(r, history.row(row).data() + col0, col1 - col0);
    }
    return r;
}

LevelSpan follow_levels(const LevelSpan& current, double data_low, double data_high,
                        double headroom) {
    if (!std::isfinite(data_low) || !std::isfinite(data_high) || data_low > data_high)
        return current;
    // Data from -100 to -40 gets a margin of 6, so -106 to -34; a headroom of 0.25 then adds 18 on
    // top, giving -16.
    const double margin = std::max((data_high - data_low) / 10, 0.5);
    LevelSpan fitted{data_low - margin, data_high + margin};
    fitted.high += std::max(headroom, 0.0) * (fitted.high - fitted.low);
    const double span = current.high - current.low;
    const bool inside = data_low >= current.low && data_high <= current.high;
    // The fitted span, margins and headroom included, is what must exceed a third: a fitted 72
    // keeps a current span of 200 but replaces one of 240.
    const bool filled = fitted.high - fitted.low > span / 3;
    return inside && filled && std::isfinite(span) ? current : fitted;
}
