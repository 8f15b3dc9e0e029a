/*
 * Reduces each shown trace to one low and one high level per pixel column, paints these as
 * polylines and puts the markers and trace names on top. Both refresh() and draw() read the axes,
 * hand the geometry to envelope_ and let compute() fill the columns. refresh() recomputes each
 * shown trace and returns the level range, while draw() recomputes only when the geometry differs
 * from geometry_ or the line is stale. A draw that follows refresh() with unchanged axes therefore
 * reuses its columns.
 */
#include "views/trace_plottable.h"

#include <algorithm>
#include <cmath>

namespace {
// Half the width and half the height of a marker's triangle, in pixels: it is 10 wide and 10 high.
constexpr int marker_size = 5;

// The order the traces are drawn in, the newest row last so it stays on top.
constexpr TracePlottable::Trace drawing_order[] = {TracePlottable::min_hold,
                                                   TracePlottable::max_hold,
                                                   TracePlottable::average, TracePlottable::newest};
}  // namespace

// The base constructor registers the plottable with the axes' plot, which then owns and deletes
// it.
TracePlottable::TracePlottable(QCPAxis* key_axis, QCPAxis* value_axis)
    : QCPAbstractPlottable(key_axis, value_axis) {
    setAntialiased(false);
    setSelectable(QCP::stNone);
}

QColor TracePlottable::colour(Trace which) {
    switch (which) {
        case max_hold:
            return QColor(255, 90, 90);
        case min_hold:
            return QColor(90, 170, 255);
        case average:
            return QColor(120, 240, 120);
        case newest:
        case trace_count:
            break;
    }
    return QColor(255, 225, 60);
}

void TracePlottable::set_trace(Trace which, std::span<const double> levels, bool shown,
                               const QString& name) {
    Line& line = traces_[which];
    line.levels = levels;
    line.shown = shown;
    line.name = name;
    // Set even when the same span is passed again, since the values behind it may have changed. It
    // also covers a trace that was hidden while the axes moved, because hidden traces are not
    // recomputed.
    line.stale = true;
    // The newest trace alone decides the bin count, whichever trace is being set.
    bins_ = int(traces_[newest].levels.size());
}

void TracePlottable::set_x_offset(double x) {
    if (x == x_offset_) return;
    x_offset_ = x;
    // The offset is not part of the geometry that draw() compares, so the stale flag is what makes
    // it recompute.
    for (Line& line : traces_) line.stale = true;
}

void TracePlottable::set_markers(std::vector<Marker> markers) {
    markers_ = std::move(markers);
}

TraceEnvelope::Axis TracePlottable::geometry() const {
    const QCPRange r = mKeyAxis->range();
    const QCPAxisRect* rect = mKeyAxis->axisRect();
    return {r.lower, r.upper, rect->left(), rect->width()};
}

// envelope_ must already have its geometry from set_geometry(), as the columns are filled for that
// width and axis range.
void TracePlottable::compute(Line& line) {
    envelope_.compute(line.levels, line.columns);
    line.stale = false;
}

std::optional<LevelSpan> TracePlottable::refresh() {
    std::optional<LevelSpan> range;
    // The axis pointers turn null when their axes are deleted.
    if (!mKeyAxis || !mValueAxis) return range;
    geometry_ = geometry();
    envelope_.set_geometry(bins_, x_offset_, geometry_);
    for (Line& line : traces_) {
        if (!line.shown) continue;
        compute(line);
        for (int j = 0; j < envelope_.width(); ++j)
            for (double v : {line.columns.low[size_t(j)], line.columns.high[size_t(j)]}) {
                // Skips NaN gaps and infinite ends one value at a time, so the finite end of a
                // column still counts: columns (-90, -70) and (-inf, -60) give -90 ... -60.
                if (!std::isfinite(v)) continue;
                if (!range)
                    range = LevelSpan{v, v};
                else {
                    range->low = std::min(range->low, v);
                    range->high = std::max(range->high, v);
                }
            }
    }
    return range;
}

// The result stays within 2 pixels of the panel: rows 10 to 110 give 8 to 112. The comparisons are
// negated so that a NaN pixel also ends at the top limit instead of reaching the painter.
double TracePlottable::level_pixel(double level) const {
    const QRect r = mValueAxis->axisRect()->rect();
    const double y = mValueAxis->coordToPixel(level);
    // Infinite levels and levels far outside sit just beyond the panel's edge.
    if (!(y >= r.top() - 2)) return r.top() - 2;
    if (!(y <= r.bottom() + 2)) return r.bottom() + 2;
    return y;
}

void TracePlottable::draw(QCPPainter* painter) {
    if (!mKeyAxis || !mValueAxis || bins_ == 0) return;
    const TraceEnvelope::Axis axis = geometry();
    // Must be compared before geometry_ is overwritten below. A move affects all traces, so every
    // shown one is then recomputed, stale or not.
    const bool moved = axis.lower != geometry_.lower || axis.upper != geometry_.upper ||
                       axis.left != geometry_.left || axis.width != geometry_.width;
    geometry_ = axis;
    envelope_.set_geometry(bins_, x_offset_, axis);
    for (Trace t : drawing_order) {
        Line& line = traces_[t];
        if (!line.shown) continue;
        if (moved || line.stale) compute(line);
        draw_line(painter, line, colour(t));
    }
    // Comes before draw_names(), which measures and writes with the 8 point font set here, even
    // when there are no markers.
    draw_markers(painter);
    draw_names(painter);
}

void TracePlottable::draw_line(QCPPainter* painter, const Line& line, const QColor& colour) {
    painter->setPen(QPen(colour, 0));
    painter->setBrush(Qt::NoBrush);
    const double left = mKeyAxis->axisRect()->left();
    // Ends the current run of points, so that no line is drawn across a gap. A run of one point is
    // drawn as a point, since a polyline needs two.
    const auto flush = [&] {
        if (points_.size() == 1) painter->drawPoint(points_.front());
        if (points_.size() > 1) painter->drawPolyline(points_);
        points_.clear();
    };
    points_.clear();
    for (int j = 0; j < envelope_.width(); ++j) {
        const double lo = line.columns.low[size_t(j)];
        const double hi = line.columns.high[size_t(j)];
        if (std::isnan(lo)) {  // a gap
            flush();
            continue;
        }
        // The middle of pixel column j.
        const double x = left + j + 0.5;
        // The high level comes first. If the line arrives at y 50 and the column spans 20 (high)
        // to 48 (low), the ends are swapped: it enters at 48 and leaves at 20, which avoids a long
        // stroke back.
        double a = level_pixel(hi), b = level_pixel(lo);
        // Enter the column at the end nearer to where the line comes from.
        if (!points_.isEmpty() &&
            std::fabs(points_.back().y() - b) < std::fabs(points_.back().y() - a))
            std::swap(a, b);
        points_.append(QPointF(x, a));
        // A column with a single level needs only one point.
        if (b != a) points_.append(QPointF(x, b));
    }
    flush();
}

void TracePlottable::draw_markers(QCPPainter* painter) {
    const QRect r = mKeyAxis->axisRect()->rect();
    QFont font = painter->font();
    font.setPointSizeF(8);
    painter->setFont(font);
    for (const Marker& m : markers_) {
        const double x = mKeyAxis->coordToPixel(m.x);
        // A marker just past a side edge is kept, because part of its triangle can still reach
        // into the panel.
        if (x < r.left() - marker_size || x > r.right() + marker_size) continue;
        // Without a level the marker goes 10 pixels below the top, where it always ends up
        // pointing up.
        const double y = std::isnan(m.level) ? r.top() + 2 * marker_size : level_pixel(m.level);
        // Above the point, pointing down at it; below, pointing up, where the
        // panel's top leaves no room for the number.
        const double room = 2 * marker_size + 16;
        // With the top at 0, y 30 leaves 2 pixels to spare, so the tip is at 28, the base at 18
        // and the number above it. At y 20 it flips: tip 22, base 32, number below.
        const double dir = y - room - 2 >= r.top() ? -1 : 1;
        const QPointF tip(x, y + 2 * dir);
        const QPolygonF triangle{tip, tip + QPointF(-marker_size, 2 * marker_size * dir),
                                 tip + QPointF(marker_size, 2 * marker_size * dir)};
        painter->setPen(QPen(Qt::black, 0));
        painter->setBrush(Qt::white);
        painter->drawPolygon(triangle);
        painter->setPen(Qt::white);
        const double base = tip.y() + 2 * marker_size * dir;
        const QRectF number =
            dir < 0 ? QRectF(x - 20, base - 15, 40, 14) : QRectF(x - 20, base + 1, 40, 14);
        painter->drawText(number, Qt::AlignHCenter | (dir < 0 ? Qt::AlignBottom : Qt::AlignTop),
                          QString::number(m.number));
    }
}

void TracePlottable::draw_names(QCPPainter* painter) {
    const QRect r = mKeyAxis->axisRect()->rect();
    const QFontMetrics fm(painter->font());
    const int line_height = fm.height();
    // Names of the shown traces, top right, each in its colour.
    int names = 0, width = 0;
    for (const Line& line : traces_)
        if (line.shown && !line.name.isEmpty()) {
            ++names;
            width = std::max(width, fm.horizontalAdvance(line.name));
        }
    // Without a name to show, not even the dark backing box is drawn.
    if (names == 0) return;
    // The width comes from the widest name, so the loop above has to finish first; the spare 8 and
    // 4 pixels are padding.
    const QRect box(r.right() - width - 12, r.top() + 4, width + 8, line_height * names + 4);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 170));
    painter->drawRect(box);
    int y = box.top() + 2 + fm.ascent();
    for (int t = 0; t < trace_count; ++t) {
        const Line& line = traces_[size_t(t)];
        if (!line.shown || line.name.isEmpty()) continue;
        painter->setPen(colour(Trace(t)));
        // Right-aligned by subtracting each name's own width; y is the text's baseline, not its
        // top.
        painter->drawText(QPoint(box.right() - 3 - fm.horizontalAdvance(line.name), y), line.name);
        y += line_height;
    }
}

// A negative distance tells the plot that the traces are never hit by a click.
double TracePlottable::selectTest(const QPointF&, bool, QVariant*) const {
    return -1;
}

// The range follows from the bin count and offset alone, so columns of NaN count too.
QCPRange TracePlottable::getKeyRange(bool& foundRange, QCP::SignDomain) const {
    foundRange = bins_ > 0;
    return QCPRange(x_offset_, x_offset_ + bins_);
}

// Reports no range, so rescaling the value axis through the plot ignores the traces; refresh() is
// what supplies their levels.
QCPRange TracePlottable::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
    foundRange = false;
    return QCPRange();
}

void TracePlottable::drawLegendIcon(QCPPainter*, const QRectF&) const {}
