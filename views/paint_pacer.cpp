/*
 * Spaces paints by the start and end of the last one, which begin() and end() record.
 */
#include "views/paint_pacer.h"

#include <algorithm>

double PaintPacer::due(double now) const {
    if (!painted_any_) return now;
    const double cost = last_end_ - last_start_;
    // With 16 ms frames, a paint from 100 to 130 allows the next at 160.
    return std::max({now, last_start_ + frame_ms_, last_end_ + cost});
}

void PaintPacer::begin(double now) {
    pending_ = false;
    start_ = now;
}

void PaintPacer::end(double now) {
    painted_any_ = true;
    last_start_ = start_;
    last_end_ = std::max(now, start_);
}
