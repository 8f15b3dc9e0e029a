// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

class WaterfallBuffer;

// Ranges of levels for the controls that fit something to the data.

struct LevelSpan {
    double low = 0;
    double high = 0;
};

// r grown to take in lo ... hi (r itself when it holds nothing yet).
void widen(std::optional<LevelSpan>& r, double lo, double hi);

// The smallest and largest finite level of the whole history; nothing when it
// holds none. O(D): the rows' extremes are of their finite values.
std::optional<LevelSpan> finite_range(const WaterfallBuffer& history);

// The same over the cells of rows row0 ... row1 - 1 and columns col0 ... col1 - 1
// (clamped to the history).
std::optional<LevelSpan> finite_range(const WaterfallBuffer& history, int row0, int row1, int col0,
                                      int col1);

// The level axis of the spectrum trace: the data with a tenth of its span
// (at least 0.5 dB) above and below, and `headroom` times the result on top
// (room for marker labels). It stays put while the data lies inside it and
// fills more than a third of it, so the axis does not move with every row.
// Without data (NaN) the current span stays.
LevelSpan follow_levels(const LevelSpan& current, double data_low, double data_high,
                        double headroom = 0);
