// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <vector>

// The smallest and largest level per pixel column of a drawn trace, so a
// trace costs O(width) to draw whatever N is, and a one-bin spike still
// shows when thousands of bins share a pixel.
//
// Bin c spans view x from c + x_offset to c + 1 + x_offset and lands on the
// pixel columns whose centres it covers, which is where the waterfall image
// shows its cell: from the rounded pixel of its left edge to the rounded
// pixel of its right edge, and at least on the first of them, so no bin is
// left out. Pixels follow the plot axis' own mapping, left + (x - lower) /
// (upper - lower) * width, so trace and image agree to the pixel.
class TraceEnvelope {
  public:
    struct Axis {
        double lower = 0;  // view x at the left edge
        double upper = 1;  // view x at the right edge
        int left = 0;      // pixel of the left edge
        int width = 0;     // pixels
    };
    // One trace's columns: low[j], high[j] for j < width(); both NaN where
    // the column has no value (a gap).
    struct Columns {
        std::vector<double> low;
        std::vector<double> high;
    };

    // Which bins fall on which column; recomputed only when something changed,
    // so rows of the same geometry cost only their min/max pass. True when it
    // changed.
    bool set_geometry(int bins, double x_offset, const Axis& axis);
    int width() const { return int(first_.size()); }
    int bins() const { return bins_; }

    // NaN cells are skipped, infinities kept. row holds bins() levels (a
    // shorter row leaves the missing bins out). Allocates only when the
    // width grows.
    void compute(std::span<const double> row, Columns& out) const;

  private:
    int bins_ = -1;
    double x_offset_ = 0;
    Axis axis_{0, 0, 0, -1};
    std::vector<int> first_;  // per column: bins first_[j] ... end_[j] - 1
    std::vector<int> end_;
};
