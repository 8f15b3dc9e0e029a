// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/trace/peak_search.h"

#include <algorithm>
#include <cstdlib>

std::optional<int> strongest_bin(std::span<const double> row, int first, int last, int near) {
    const int n = int(row.size());
    // For an empty row last becomes -1, so the loop does not run and the result is empty.
    first = std::max(first, 0);
    last = std::min(last, n - 1);
    std::optional<int> best;
    for (int c = first; c <= last; ++c) {
        const double v = row[size_t(c)];
        // Only NaN differs from itself.
        if (v != v) continue;
        if (!best) {
            best = c;
            continue;
        }
        const double b = row[size_t(*best)];
        // The strict distance test keeps the earlier bin: equal levels at 3 and 7 with near = 5
        // give 3.
        if (v > b || (v == b && std::abs(c - near) < std::abs(*best - near))) best = c;
    }
    return best;
}
