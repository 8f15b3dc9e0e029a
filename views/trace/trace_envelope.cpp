// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/trace/trace_envelope.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool TraceEnvelope::set_geometry(int bins, double x_offset, const Axis& axis) {
    if (bins == bins_ && x_offset == x_offset_ && axis.lower == axis_.lower &&
        axis.upper == axis_.upper && axis.left == axis_.left && axis.width == axis_.width)
        return false;
    bins_ = bins;
    x_offset_ = x_offset;
    axis_ = axis;
    const int width = std::max(axis.width, 0);
    first_.assign(size_t(width), 0);
    end_.assign(size_t(width), 0);
    const double size = axis.upper - axis.lower;
    if (width == 0 || bins <= 0 || !(size > 0) || !std::isfinite(size)) return true;

    // The axis' mapping, written as the plot writes it so the rounding agrees.
    const auto edge = [&](double x) {
        return std::round((x - axis.lower) / size * double(axis.width) + double(axis.left)) -
               axis.left;
    };
    // Only bins that reach into the view.
    const int first = int(std::clamp(std::floor(axis.lower - x_offset), 0.0, double(bins)));
    const int last = int(std::clamp(std::ceil(axis.upper - x_offset), 0.0, double(bins)));
    double right = edge(first + x_offset);
    for (int c = first; c < last; ++c) {
        const double left = right;
        right = edge(c + 1 + x_offset);
        // Every bin here reaches into the view: one whose edges round to the
        // border still gets the border column.
        const double from = std::clamp(left, 0.0, double(width - 1));
        const int a = int(from);
        const int b = int(std::clamp(std::max(right, from + 1), from + 1, double(width)));
        // Edges grow with c, so every column's bins are one run.
        for (int j = a; j < b; ++j) {
            if (end_[size_t(j)] == 0) first_[size_t(j)] = c;  // not reached before
            end_[size_t(j)] = c + 1;
        }
    }
    return true;
}

void TraceEnvelope::compute(std::span<const double> row, Columns& out) const {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const size_t width = first_.size();
    if (out.low.size() < width) {
        out.low.resize(width);
        out.high.resize(width);
    }
    const int n = int(row.size());
    const double* v = row.data();
    for (size_t j = 0; j < width; ++j) {
        double lo = nan, hi = nan;
        const int e = std::min(end_[j], n);
        for (int c = first_[j]; c < e; ++c) {
            const double x = v[c];
            if (x != x) continue;  // NaN: no value
            // NaN compares false: the first value replaces the empty start.
            lo = !(lo <= x) ? x : lo;
            hi = !(hi >= x) ? x : hi;
        }
        out.low[j] = lo;
        out.high[j] = hi;
    }
}
