#include "views/waterfall_image.h"

#include <algorithm>
#include <cmath>

#include "history/waterfall_buffer.h"
#include "views/color_maps.h"

WaterfallImage::WaterfallImage(QCPAxis* key_axis, QCPAxis* value_axis)
    : QCPAbstractPlottable(key_axis, value_axis) {
    setAntialiased(false);
    setSelectable(QCP::stNone);
}

void WaterfallImage::set_data(const WaterfallBuffer& history) {
    if (history.empty()) {
        depth_ = bins_ = 0;
        have_data_ = false;
        values_.clear();
        drawn_.invalidate();
        follower_.reset();
        return;
    }
    const int added = follower_.new_rows(history);
    if (added == RingFollower::everything) {
        depth_ = history.depth();
        bins_ = history.bins();
        values_.resize(size_t(depth_) * size_t(bins_));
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
    head_ = history.head();
    have_data_ = true;

    double low, high;
    history.value_range(low, high);
    if (!std::isnan(low)) set_levels(low, high);
}

void WaterfallImage::copy_row(const WaterfallBuffer& history, int physical_row) {
    const auto src = history.physical_row(physical_row);
    float* dst = &values_[size_t(physical_row) * size_t(bins_)];
    for (int c = 0; c < bins_; ++c) dst[c] = float(src[size_t(c)]);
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
    if (lut.size() == color_maps::lut_size) lut_ = lut;
}

void WaterfallImage::draw(QCPPainter* painter) {
    rows_coloured_last_ = 0;
    if (!have_data_ || !mKeyAxis || !mValueAxis || lut_.isEmpty()) return;

    // Only the cells in view are coloured and drawn, so a deep zoom does not
    // scale the whole image.
    const QCPRange xr = mKeyAxis->range();
    const QCPRange yr = mValueAxis->range();
    // Clamped as doubles first: a far-away range must not overflow an int.
    auto cell = [](double v, int n) { return int(std::clamp(v, 0.0, double(n))); };
    const int col0 = cell(std::floor(xr.lower - x_offset_), bins_);
    const int col1 = cell(std::ceil(xr.upper - x_offset_), bins_);
    const int row0 = cell(std::floor(yr.lower), depth_);
    const int row1 = cell(std::ceil(yr.upper), depth_);
    if (col0 >= col1 || row0 >= row1) return;

    const double x0 = coordsToPixels(x_offset_ + col0, 0).x();
    const double x1 = coordsToPixels(x_offset_ + col1, 0).x();
    drawn_.set_columns(col0, col1, int(std::fabs(std::round(x1) - std::round(x0))));
    drawn_.set_colours(lut_, low_, high_);
    rows_coloured_last_ = drawn_.update(values_, depth_, bins_);

    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth_);
    // Logical rows 0 ... depth-head-1 are physical rows head ... depth-1, the
    // rest wrap to 0; image row p + 1 holds physical row p.
    const QRectF columns(QPointF(x0, 0), QPointF(x1, 0));
    const int first_piece = depth_ - head_;
    const int a0 = row0, a1 = std::min(row1, first_piece);
    if (a0 < a1) draw_piece(painter, a0, a1, head_ + a0 + 1, columns);
    const int b0 = std::max(row0, first_piece), b1 = row1;
    if (b0 < b1) draw_piece(painter, b0, b1, b0 - first_piece + 1, columns);
    painter->restore();
}

// Draws logical rows first ... last-1, which start at image row first_image_row,
// between the pixel columns columns.left() and columns.right().
void WaterfallImage::draw_piece(QCPPainter* painter, int first, int last, int first_image_row,
                                const QRectF& columns) const {
    const double y0 = coordsToPixels(0, first).y();
    const double y1 = coordsToPixels(0, last).y();
    const int w = drawn_.columns();
    // One mapping from image to pixels for both pieces, as if the ring were
    // one image: the pieces only differ in where they start.
    const double sx = columns.width() / w;
    const double sy = (y1 - y0) / (last - first);
    const QTransform to_pixels(sx, 0, 0, sy, columns.left(), y0 - sy * first_image_row);
    // Whole pixels, so the two pieces meet without a gap or an overlap.
    const QRectF clip = QRectF(QPointF(std::round(columns.left()), std::round(y0)),
                               QPointF(std::round(columns.right()), std::round(y1)))
                            .normalized();
    // Smoothing reads one row beyond each end: the row that really lies next
    // to it in the history (a guard row at the seam), where there is one.
    const int above = smooth_ && first > 0 ? 1 : 0;
    const int below = smooth_ && last < depth_ ? 1 : 0;
    const QRectF source(0, first_image_row - above, w, last - first + above + below);
    painter->save();
    painter->setClipRect(clip, Qt::IntersectClip);
    painter->setTransform(to_pixels, true);
    painter->drawImage(source, drawn_.image(), source);
    painter->restore();
}

double WaterfallImage::selectTest(const QPointF&, bool, QVariant*) const {
    return -1;
}

QCPRange WaterfallImage::getKeyRange(bool& foundRange, QCP::SignDomain) const {
    foundRange = have_data_;
    return QCPRange(x_offset_, x_offset_ + bins_);
}

QCPRange WaterfallImage::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
    foundRange = have_data_;
    return QCPRange(0, depth_);
}

void WaterfallImage::drawLegendIcon(QCPPainter*, const QRectF&) const {}
