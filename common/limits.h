// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <limits>

// Sizes the program accepts for the history and the timers. The history holds
// D x N doubles; beyond this it could not be allocated on a desktop machine
// (2^27 cells are 1 GiB). Qt timers take the period as an int of milliseconds.
namespace limits {
inline constexpr std::int64_t max_cells = std::int64_t{1} << 27;
inline constexpr std::int64_t max_bins = std::int64_t{1} << 20;
inline constexpr std::int64_t max_depth = std::int64_t{1} << 20;
inline constexpr std::int64_t max_period_ms = std::numeric_limits<int>::max();

inline bool history_fits(std::int64_t depth, std::int64_t bins) {
    return depth > 0 && bins > 0 && depth <= max_depth && bins <= max_bins &&
           depth * bins <= max_cells;
}
}  // namespace limits
