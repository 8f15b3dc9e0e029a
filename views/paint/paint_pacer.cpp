// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/paint/paint_pacer.h"

#include <algorithm>
#include <cmath>

namespace {
// Rows further apart than this are not a stream to keep up with: a paint of
// any sensible cost fits between them.
constexpr double slow_rows_ms = 250;
// Room kept for the tick's own work and for a clock that is a little off.
constexpr double margin_ms = 1.5;
}  // namespace

void PaintPacer::row_arrived(double now) {
    pending_ = true;
    // A pause starts the estimate afresh.
    if (row_count_ > 0 && now - last_row_ > slow_rows_ms) row_count_ = 0;
    if (row_count_ == rows_kept) {
        std::copy(rows_ + 1, rows_ + rows_kept, rows_);
        --row_count_;
    }
    rows_[row_count_++] = now;
    last_row_ = now;
    row_period_ = row_count_ > 1 ? (now - rows_[0]) / (row_count_ - 1) : 0;
}

bool PaintPacer::rows_arriving(double now) const {
    return row_period_ > 0 && row_period_ <= slow_rows_ms && now - last_row_ <= 2.5 * row_period_;
}

double PaintPacer::due(double now) const {
    if (!painted_any_) return now;
    const double cost = last_cost_;
    if (!rows_arriving(now)) return std::max({now, last_start_ + frame_ms_, last_end_ + cost});
    // While rows come, paints take a third of the time at most: the ticks,
    // the rasteriser's threads and the X server share the cores with them.
    const double earliest = std::max({now, last_start_ + frame_ms_, last_end_ + 2 * cost});
    const double p = row_period_;
    // The first row expected at or after `earliest`; the tick after it is
    // the one a paint begun now must not run past, even at twice the cost.
    const double next_row = last_row_ + p * std::max(1.0, std::ceil((earliest - last_row_) / p));
    if (earliest + 2 * cost_ <= next_row + p - margin_ms) return earliest;
    // Right after a row is the best moment there is, even for a paint too
    // long to fit.
    if (earliest - last_row_ <= std::min(2.0, p / 4)) return earliest;
    // Wait for that row (its arrival asks again); should it not come, paint
    // half a period later all the same.
    return next_row + p / 2;
}

void PaintPacer::begin(double now) {
    pending_ = false;
    start_ = now;
}

void PaintPacer::end(double now, double busy_ms) {
    const double previous = painted_any_ ? last_cost_ : 0;
    painted_any_ = true;
    last_start_ = start_;
    last_end_ = std::max(now, start_);
    last_cost_ =
        busy_ms >= 0 ? std::min(busy_ms, last_end_ - last_start_) : last_end_ - last_start_;
    cost_ = std::max(previous, last_cost_);
}
