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
        drawn_.release();
        follower_.reset();
        return;
    }
    const int added = follower_.new_rows(history);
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
    depth_ = bins_ = 0;
    have_data_ = false;
    drawn_.release();
    const size_t cells = size_t(depth) * size_t(bins);
    try {
        // Runs before the resize, so a refusal by bad_alloc takes the same way out as a failed
        // allocation.
        history_allocation::check(cells * sizeof(float));
        values_.resize(cells);
    } catch (const std::bad_alloc&) {
        values_ = std::vector<float>();
        follower_.reset();
        throw;
    }
    // Set only once the memory is there, so a nonzero size always matches values_.
    depth_ = depth;
    bins_ = bins;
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

std::optional<WaterfallImage::Visible> WaterfallImage::prepare() {
    rows_coloured_last_ = 0;
    drawn_.take_coloured_count();
    if (!have_data_ || !mKeyAxis || !mValueAxis || lut_.isEmpty()) return std::nullopt;

    // Only the cells in view are coloured and drawn, so a deep zoom does not
    // scale the whole image.
    const QCPRange xr = mKeyAxis->range();
    const QCPRange yr = mValueAxis->range();
    // Clamped as doubles first: a far-away range must not overflow an int.
    auto cell = [](double v, int n) { return int(std::clamp(v, 0.0, double(n))); };
    Visible v;
    v.col0 = cell(std::floor(xr.lower - x_offset_), bins_);
    v.col1 = cell(std::ceil(xr.upper - x_offset_), bins_);
    v.row0 = cell(std::floor(yr.lower), depth_);
    v.row1 = cell(std::ceil(yr.upper), depth_);
    if (v.col0 >= v.col1 || v.row0 >= v.row1) return std::nullopt;

    v.x0 = coordsToPixels(x_offset_ + v.col0, 0).x();
    v.x1 = coordsToPixels(x_offset_ + v.col1, 0).x();
    drawn_.set_columns(v.col0, v.col1, int(std::fabs(std::round(v.x1) - std::round(v.x0))));
    drawn_.set_colours(lut_, low_, high_, no_value_);
    if (!drawn_.update(values_, depth_, bins_)) {
        colours_refused_ = true;
        return std::nullopt;
    }
    return v;
}

void WaterfallImage::draw(QCPPainter* painter) {
    if (painted_elsewhere_) return;
    const auto v = prepare();
    if (!v) return;
    // The rows drawn, and one beyond each end, which smoothing reaches into
    // (the guard rows at the seam follow the rows they copy).
    for (int r = std::max(v->row0 - 1, 0); r < std::min(v->row1 + 1, depth_); ++r)
        drawn_.row(head_ + r < depth_ ? head_ + r : head_ + r - depth_);
    rows_coloured_last_ = drawn_.take_coloured_count();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth_);
    // Logical rows 0 ... depth-head-1 are physical rows head ... depth-1, the
    // rest wrap to 0; image row p + 1 holds physical row p.
    const QRectF columns(QPointF(v->x0, 0), QPointF(v->x1, 0));
    const int first_piece = depth_ - head_;
    const int a0 = v->row0, a1 = std::min(v->row1, first_piece);
    if (a0 < a1) draw_piece(painter, a0, a1, head_ + a0 + 1, columns);
    const int b0 = std::max(v->row0, first_piece), b1 = v->row1;
    if (b0 < b1) draw_piece(painter, b0, b1, b0 - first_piece + 1, columns);
    painter->restore();
}

bool WaterfallImage::draw_sharp(QImage& image, const QRect& region, QRgb background) {
    if (smooth_ || image.format() != QImage::Format_RGB32 || image.devicePixelRatio() != 1 ||
        image.size() != region.size())
        return false;
    image.fill(background);
    const auto v = prepare();
    if (!v) return true;
    const double y_top = coordsToPixels(0, 0).y();
    const double row_height = coordsToPixels(0, 1).y() - y_top;
    const int w = drawn_.columns();
    const double column_width = (v->x1 - v->x0) / w;
    if (!(row_height > 0) || !(column_width > 0)) return false;  // flipped axes: the painter's job
    // As a painter clips a layerable, and as draw() places the cells: whole
    // pixels at the edges, each pixel showing the cell under its centre.
    const QRect clip =
        clipRect().translated(0, -1) & region &
        QRect(QPoint(int(std::round(v->x0)), int(std::round(coordsToPixels(0, v->row0).y()))),
              QPoint(int(std::round(v->x1)) - 1,
                     int(std::round(coordsToPixels(0, v->row1).y())) - 1));
    if (clip.isEmpty()) return true;
    columns_.resize(size_t(clip.width()));
    bool identity = true;
    for (int x = clip.left(); x <= clip.right(); ++x) {
        const int j = std::clamp(int(std::floor((x + 0.5 - v->x0) / column_width)), 0, w - 1);
        columns_[size_t(x - clip.left())] = j;
        identity = identity && j == columns_[0] + (x - clip.left());
    }
    for (int y = clip.top(); y <= clip.bottom(); ++y) {
        const int r =
            std::clamp(int(std::floor((y + 0.5 - y_top) / row_height)), v->row0, v->row1 - 1);
        int p = head_ + r;
        if (p >= depth_) p -= depth_;
        const QRgb* in = drawn_.row(p);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y - region.top())) +
                    (clip.left() - region.left());
        if (identity)
            std::copy_n(in + columns_[0], columns_.size(), out);
        else
            for (size_t i = 0; i < columns_.size(); ++i) out[i] = in[columns_[i]];
    }
    rows_coloured_last_ = drawn_.take_coloured_count();
    return true;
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

// A negative distance tells QCustomPlot that the position does not hit this plottable.
double WaterfallImage::selectTest(const QPointF&, bool, QVariant*) const {
    return -1;
}

// The full extent of the data, whatever is in view; without data foundRange is false and the range
// is not to be used.
QCPRange WaterfallImage::getKeyRange(bool& foundRange, QCP::SignDomain) const {
    foundRange = have_data_;
    return QCPRange(x_offset_, x_offset_ + bins_);
}

QCPRange WaterfallImage::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
    foundRange = have_data_;
    return QCPRange(0, depth_);
}

void WaterfallImage::drawLegendIcon(QCPPainter*, const QRectF&) const {}
