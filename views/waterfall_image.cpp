#include "views/waterfall_image.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/history_allocation.h"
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
        values_ = std::vector<float>();  // gives the memory back (= {} would keep it)
        ring_ = QImage();
        thin_ = ThinnedRing();
        pending_rows_.clear();
        follower_.reset();
        return;
    }
    const int added = follower_.new_rows(history);
    if (added == RingFollower::everything) {
        if (history.depth() != depth_ || history.bins() != bins_ || ring_.isNull())
            allocate(history.depth(), history.bins());
        for (int p = 0; p < depth_; ++p) copy_row(history, p);
        recolour_all_ = true;
        pending_rows_.clear();
    } else {
        // The newest rows are logical 0 ... added-1.
        for (int r = 0; r < added; ++r) {
            const int p = history.physical(r);
            copy_row(history, p);
            if (!recolour_all_) pending_rows_.push_back(p);
        }
        if (pending_rows_.size() >= size_t(depth_)) {
            recolour_all_ = true;
            pending_rows_.clear();
        }
    }
    head_ = history.head();
    have_data_ = true;

    double low, high;
    history.value_range(low, high);
    if (!std::isnan(low)) levels_ = QCPRange(low, high);
}

void WaterfallImage::allocate(int depth, int bins) {
    // The old copies belong to a history of another size: they go first, so
    // the two never take memory at the same time. After a failure the image
    // holds nothing and the next set_data() tries again.
    values_ = std::vector<float>();
    ring_ = QImage();
    depth_ = bins_ = 0;
    have_data_ = false;
    pending_rows_.clear();
    thin_.invalidate();
    const size_t cells = size_t(depth) * size_t(bins);
    try {
        history_allocation::check(cells * sizeof(float));
        std::vector<float> values(cells);
        history_allocation::check(cells * sizeof(QRgb));
        QImage ring(bins, depth, QImage::Format_ARGB32_Premultiplied);
        if (ring.isNull()) throw std::bad_alloc();  // QImage says so by a null image
        values_ = std::move(values);
        ring_ = std::move(ring);
    } catch (const std::bad_alloc&) {
        follower_.reset();
        throw;
    }
    depth_ = depth;
    bins_ = bins;
}

void WaterfallImage::copy_row(const WaterfallBuffer& history, int physical_row) {
    const auto src = history.physical_row(physical_row);
    float* dst = &values_[size_t(physical_row) * size_t(bins_)];
    for (int c = 0; c < bins_; ++c) dst[c] = float(src[size_t(c)]);
}

void WaterfallImage::set_levels(const QCPRange& levels) {
    levels_ = levels;
}

void WaterfallImage::set_lookup_table(const QVector<QRgb>& lut) {
    if (lut.size() != color_maps::lut_size || lut == lut_) return;
    lut_ = lut;
    recolour_all_ = true;
}

void WaterfallImage::colour_pending() {
    rows_coloured_last_ = 0;
    if (!have_data_ || lut_.isEmpty()) return;
    // Exact comparison on purpose: any change of the levels changes some colours.
    const bool levels_moved =
        levels_.lower != coloured_levels_.lower || levels_.upper != coloured_levels_.upper;
    const double low = levels_.lower;
    const double span = levels_.upper - levels_.lower;
    // One value everywhere (span 0) colours everything with the low end.
    const double scale = span != 0 && std::isfinite(span) ? (color_maps::lut_size - 1) / span : 0.0;
    if (recolour_all_ || levels_moved) {
        for (int p = 0; p < depth_; ++p) colour_row(p, low, scale);
        rows_coloured_last_ = depth_;
        thin_.invalidate();
    } else {
        for (int p : pending_rows_) {
            colour_row(p, low, scale);
            thin_.row_changed(p);
        }
        rows_coloured_last_ = int(pending_rows_.size());
    }
    pending_rows_.clear();
    recolour_all_ = false;
    coloured_levels_ = levels_;
}

void WaterfallImage::colour_row(int physical_row, double low, double scale) {
    const float* v = &values_[size_t(physical_row) * size_t(bins_)];
    auto* out = reinterpret_cast<QRgb*>(ring_.scanLine(physical_row));
    const QRgb* lut = lut_.constData();
    constexpr float top = color_maps::lut_size - 1;
    // Float arithmetic is plenty for 256 colours and keeps a full recolour cheap.
    const float lo = float(low);
    const float k = float(scale);
    for (int c = 0; c < bins_; ++c) {
        const float x = v[c];
        if (x != x) {  // NaN: transparent
            out[c] = 0;
            continue;
        }
        const float t = (x - lo) * k + 0.5f;
        // NaN t (infinite value at an infinite level) falls to the low end.
        const int i = !(t > 0) ? 0 : t >= top ? int(top) : int(t);
        out[c] = lut[i];
    }
}

void WaterfallImage::draw(QCPPainter* painter) {
    colour_pending();
    if (!have_data_ || !mKeyAxis || !mValueAxis) return;

    // Only the cells in view are drawn, so a deep zoom does not scale the whole image.
    const QCPRange xr = mKeyAxis->range();
    const QCPRange yr = mValueAxis->range();
    // Clamped as doubles first: a far-away range must not overflow an int.
    auto cell = [](double v, int n) { return int(std::clamp(v, 0.0, double(n))); };
    const int col0 = cell(std::floor(xr.lower - x_offset_), bins_);
    const int col1 = cell(std::ceil(xr.upper - x_offset_), bins_);
    const int row0 = cell(std::floor(yr.lower), depth_);
    const int row1 = cell(std::ceil(yr.upper), depth_);
    if (col0 >= col1 || row0 >= row1) return;

    // Many columns per pixel: draw from the thinned copy (sharp cells only; smoothing
    // wants every column).
    const int width = int(std::fabs(std::round(coordsToPixels(x_offset_ + col1, 0).x()) -
                                    std::round(coordsToPixels(x_offset_ + col0, 0).x())));
    const QImage* thinned = !smooth_ && ThinnedRing::worth_it(col1 - col0, width)
                                ? &thin_.update(ring_, col0, col1, width)
                                : nullptr;
    if (thinned && thinned->isNull()) thinned = nullptr;  // no memory for it: the ring itself
    const QImage& source = thinned ? *thinned : ring_;
    const int sx = thinned ? 0 : col0;
    const int sw = thinned ? width : col1 - col0;

    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth_);
    // Logical rows 0 ... depth-head-1 are physical rows head ... depth-1, the rest wrap to 0.
    const int first_piece = depth_ - head_;
    const int a0 = row0, a1 = std::min(row1, first_piece);
    if (a0 < a1) draw_rows(painter, a0, a1 - a0, head_ + a0, col0, col1, source, sx, sw);
    const int b0 = std::max(row0, first_piece), b1 = row1;
    if (b0 < b1) draw_rows(painter, b0, b1 - b0, b0 - first_piece, col0, col1, source, sx, sw);
    painter->restore();
}

void WaterfallImage::draw_rows(QCPPainter* painter, int first_logical, int count,
                               int first_physical, int col0, int col1, const QImage& image,
                               int source_x, int source_width) const {
    const QPointF p0 = coordsToPixels(x_offset_ + col0, first_logical);
    const QPointF p1 = coordsToPixels(x_offset_ + col1, first_logical + count);
    // Whole pixels, so the two pieces meet without a gap or an overlap.
    const QRectF target = QRectF(QPointF(std::round(p0.x()), std::round(p0.y())),
                                 QPointF(std::round(p1.x()), std::round(p1.y())))
                              .normalized();
    const QRectF source(source_x, first_physical, source_width, count);
    const bool flip_x = p1.x() < p0.x();
    const bool flip_y = p1.y() < p0.y();
    if (!flip_x && !flip_y) {
        painter->drawImage(target, image, source);
        return;
    }
    painter->save();
    painter->translate(target.center());
    painter->scale(flip_x ? -1 : 1, flip_y ? -1 : 1);
    painter->drawImage(target.translated(-target.center()), image, source);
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
