// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>

// The bin with the largest level among bins first ... last (both included,
// clamped to the row); of equal levels the one nearest to `near`, then the
// lower. NaN cells are skipped; nothing when the range holds no value.
std::optional<int> strongest_bin(std::span<const double> row, int first, int last, int near);

// A click at bin `at` snaps to the strongest bin within `radius` bins of it:
// the local peak the user pointed at, not a noise wiggle beside it.
inline std::optional<int> snap_to_peak(std::span<const double> row, int at, int radius) {
    return strongest_bin(row, at - radius, at + radius, at);
}
