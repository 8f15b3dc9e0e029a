// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/waterfall/waterfall_image.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/history_allocation.h"
#include "history/waterfall_buffer.h"
#include "views/scales/color_maps.h"
#include "views/waterfall/pixel_soften.h"

// Copies the history's ring, then paints the part in view pixel by pixel. set_data brings the copy
// up to date and sets the levels; render fills the image with the background, has draw_cells map
// device pixels to cells through a DrawnRing, and softens the result if asked. values_, times_ and
// head_ share the history's physical row order, so they must change together. The version counters
// let key tell one picture from another without comparing data.
WaterfallImage::WaterfallImage(QCPAxis* key_axis, QCPAxis* value_axis)
    : QCPAbstractPlottable(key_axis, value_axis) {
    setAntialiased(false);
    setSelectable(QCP::stNone);
}

void WaterfallImage::set_data(const WaterfallBuffer& history) {
    ++data_version_;
    if (history.empty()) {
        depth_ = bins_ = 0;
        have_data_ = false;
        values_ = std::vector<float>();  // gives the memory back (= {} would keep it)
        times_ = std::vector<std::int64_t>();
        drawn_.release();
        follower_.reset();
        return;
    }
    const int added = follower_.new_rows(history);
    // Either the whole ring is copied again, or just the rows pushed since the last call. Storage
    // is made anew only when the shape differs or nothing is held.
    if (added == RingFollower::everything) {
        if (history.depth() != depth_ || history.bins() != bins_ || values_.empty())
            allocate(history.depth(), history.bins());
        for (int p = 0; p < depth_; ++p) copy_row(history, p);
        drawn_.invalidate();
    } else {
        // The newest rows are logical 0 ... added-1.
        for (int r = 0; r < added; ++r) {
            const int p = history.physical(r);
            copy_row(history, p);
            drawn_.row_changed(p);
        }
    }
    // Taken after the rows are copied, since it gives their physical positions a logical order:
    // logical row 0 lies at head_.
    head_ = history.head();
    have_data_ = true;

    double low, high;
    history.value_range(low, high);
    if (!std::isnan(low)) set_levels(low, high);
}

void WaterfallImage::allocate(int depth, int bins) {
    // The old copy belongs to a history of another size: it goes first, so
    // the two never take memory at the same time. After a failure the image
    // holds nothing and the next set_data() tries again.
    values_ = std::vector<float>();
    times_ = std::vector<std::int64_t>();
    depth_ = bins_ = 0;
    have_data_ = false;
    drawn_.release();
    const size_t cells = size_t(depth) * size_t(bins);
    try {
        history_allocation::check(cells * sizeof(float));
        values_.resize(cells);
        times_.resize(size_t(depth));
    } catch (const std::bad_alloc&) {
        values_ = std::vector<float>();
        times_ = std::vector<std::int64_t>();
        follower_.reset();
        throw;
    }
    depth_ = depth;
    bins_ = bins;
}

// Needs allocate to have run for this history's shape: the destination is found from bins_, and
// neither index is checked. Values narrow to float.
void WaterfallImage::copy_row(const WaterfallBuffer& history, int physical_row) {
    const auto src = history.physical_row(physical_row);
    float* dst = &values_[size_t(physical_row) * size_t(bins_)];
    for (int c = 0; c < bins_; ++c) dst[c] = float(src[size_t(c)]);
    times_[size_t(physical_row)] = history.physical_time(physical_row);
}

void WaterfallImage::set_levels(double low, double high) {
    low_ = low;
    high_ = high;
}

QCPRange WaterfallImage::levels() const {
    // Not through the constructor, which would put them in order.
    QCPRange r;
    r.lower = low_;
    r.upper = high_;
    return r;
}

void WaterfallImage::set_lookup_table(const QVector<QRgb>& lut) {
    // A table of another size is ignored. An equal one leaves the version alone, so it does not
    // cause the picture to be drawn again.
    if (lut.size() != color_maps::lut_size || lut == lut_) return;
    lut_ = lut;
    ++colours_version_;
}

// Both axes are checked because an axis can be gone while the plottable still exists; default
// ranges then stand in.
ViewKey WaterfallImage::key(const QRect& region, qreal dpr, QRgb background) const {
    ViewKey k;
    const QCPRange x = keyAxis() ? keyAxis()->range() : QCPRange();
    const QCPRange y = valueAxis() ? valueAxis()->range() : QCPRange();
    k.reals = {x.lower, x.upper, y.lower, y.upper, low_, high_, x_offset_, dpr};
    k.region = region;
    k.clip = clipRect();
    k.data = data_version_;
    k.colours = colours_version_;
    k.no_value = no_value_;
    k.background = background;
    k.smooth = smooth_;
    return k;
}

void WaterfallImage::render(QImage& image, const QRect& region, qreal dpr, QRgb background,
                            bool fresh) {
    const QSize size = (QSizeF(region.size()) * dpr).toSize();
    if (image.size() != size || image.format() != QImage::Format_RGB32)
        image = QImage(size, QImage::Format_RGB32);
    if (image.isNull()) return;
    image.setDevicePixelRatio(dpr);
    image.fill(background);
    DrawnRing scratch;
    // The scratch ring starts empty, so a fresh render colours all it needs itself and leaves
    // drawn_ and its row count untouched.
    DrawnRing& ring = fresh ? scratch : drawn_;
    // Drops any count left from before, so that the figure read at the end belongs to this render
    // alone.
    ring.take_coloured_count();
    const bool drawn = draw_cells(image, region, dpr, ring);
    // Softening works in place on finished pixels, so it must come last. The stride is passed in
    // pixels, hence bytes per line divided by 4.
    if (drawn && smooth_)
        soften_pixels(reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
                      image.bytesPerLine() / 4);
    if (!fresh) rows_coloured_last_ = ring.take_coloured_count();
}

bool WaterfallImage::draw_cells(QImage& image, const QRect& region, qreal dpr, DrawnRing& ring) {
    if (!have_data_ || !keyAxis() || !valueAxis() || lut_.isEmpty()) return false;
    // Only the cells in view are coloured and drawn.
    const QCPRange xr = keyAxis()->range();
    const QCPRange yr = valueAxis()->range();
    // Clamped as doubles first: a far-away range must not overflow an int.
    auto cell = [](double v, int n) { return int(std::clamp(v, 0.0, double(n))); };
    // Rounded outwards, so cells cut by the view's edge are included: with offset 0, a range of
    // 2.3 to 5.6 gives columns 2 up to but not including 6.
    const int col0 = cell(std::floor(xr.lower - x_offset_), bins_);
    const int col1 = cell(std::ceil(xr.upper - x_offset_), bins_);
    const int row0 = cell(std::floor(yr.lower), depth_);
    const int row1 = cell(std::ceil(yr.upper), depth_);
    if (col0 >= col1 || row0 >= row1) return false;

    // Widget pixels of the edges of the cells drawn.
    const double x0 = coordsToPixels(x_offset_ + col0, 0).x();
    const double x1 = coordsToPixels(x_offset_ + col1, 0).x();
    const double y0 = coordsToPixels(0, row0).y();
    const double y1 = coordsToPixels(0, row1).y();
    // Equal edges would lead to a division by zero below, and non-finite ones to a meaningless
    // int.
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1) ||
        x0 == x1 || y0 == y1)
        return false;
    // The width is in device pixels: cells spanning 300 widget pixels at a ratio of 1.5 give 450.
    // fabs covers a reversed axis.
    ring.set_columns(col0, col1, std::max(1, int(std::lround(std::fabs(x1 - x0) * dpr))));
    ring.set_colours(lut_, low_, high_, no_value_);
    if (!ring.update(values_, depth_, bins_)) {
        // Kept until take_colours_refused reads it; the image shows just the background.
        colours_refused_ = true;
        return false;
    }
    const int w = ring.columns();
    // Negative when the axis runs upwards on the screen. The sign cancels in the division that
    // finds the row, so both directions work.
    const double row_height = (y1 - y0) / (row1 - row0);

    // Device pixels whose centres lie on the cells and inside the axis rect:
    // X such that left <= region.left() + (X + 0.5) / dpr < right.
    const QRectF cells = QRectF(QPointF(x0, y0), QPointF(x1, y1)).normalized() & QRectF(clipRect());
    // The inequality solved for the smallest X. With edge 10, origin 0 and dpr 2 it is ceil(19.5)
    // = 20, whose centre 10.25 lies past the edge, while pixel 19's, 9.75, does not. Applied to
    // the right or bottom edge it gives the exclusive end.
    const auto first = [&](double edge, int origin, int n) {
        return std::clamp(int(std::ceil((edge - origin) * dpr - 0.5)), 0, n);
    };
    const int left = first(cells.left(), region.left(), image.width());
    const int right = first(cells.right(), region.left(), image.width());
    const int top = first(cells.top(), region.top(), image.height());
    const int bottom = first(cells.bottom(), region.top(), image.height());
    if (left >= right || top >= bottom) return true;

    // The column mapping is the same for each line of the image, so it is worked out once.
    columns_.resize(size_t(right - left));
    bool identity = true;
    for (int x = left; x < right; ++x) {
        const double centre = region.left() + (x + 0.5) / dpr;
        // The position across the cells, scaled to drawn columns: with edges 0 and 100 and w = 50,
        // a centre at 30.25 gives 15.125, so column 15. The clamp catches rounding at the edges.
        const int j = std::clamp(int(std::floor((centre - x0) / (x1 - x0) * w)), 0, w - 1);
        columns_[size_t(x - left)] = j;
        // Stays true while successive pixels take successive columns; a line can then be copied as
        // one block.
        identity = identity && j == columns_[0] + (x - left);
    }
    for (int y = top; y < bottom; ++y) {
        const double centre = region.top() + (y + 0.5) / dpr;
        const int r =
            std::clamp(row0 + int(std::floor((centre - y0) / row_height)), row0, row1 - 1);
        // Logical to physical row: with depth 100 and head 98, row 5 gives 103 and wraps to 3. One
        // subtraction is enough because r is below depth_.
        int p = head_ + r;
        if (p >= depth_) p -= depth_;
        const QRgb* in = ring.row(p);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y)) + left;
        if (identity)
            std::copy_n(in + columns_[0], columns_.size(), out);
        else
            for (size_t i = 0; i < columns_.size(); ++i) out[i] = in[columns_[i]];
    }
    return true;
}

// The plot draws the image from render(), not through its layer.
void WaterfallImage::draw(QCPPainter*) {}

// A negative distance tells QCustomPlot that the point does not hit this plottable.
double WaterfallImage::selectTest(const QPointF&, bool, QVariant*) const {
    return -1;
}

// Covers the full width of the copy, whatever the sign domain asked for; without data foundRange
// is false.
QCPRange WaterfallImage::getKeyRange(bool& foundRange, QCP::SignDomain) const {
    foundRange = have_data_;
    return QCPRange(x_offset_, x_offset_ + bins_);
}

// Spans every row of the copy, ignoring the key range passed in.
QCPRange WaterfallImage::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
    foundRange = have_data_;
    return QCPRange(0, depth_);
}

void WaterfallImage::drawLegendIcon(QCPPainter*, const QRectF&) const {}
