// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/trace/trace_plottable.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int marker_size = 5;

// The order the traces are drawn in, the newest row last so it stays on top.
constexpr TracePlottable::Trace drawing_order[] = {TracePlottable::min_hold,
                                                   TracePlottable::max_hold,
                                                   TracePlottable::average, TracePlottable::newest};
}  // namespace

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
    line.stale = true;
    bins_ = int(traces_[newest].levels.size());
}

void TracePlottable::set_x_offset(double x) {
    if (x == x_offset_) return;
    x_offset_ = x;
    for (Line& line : traces_) line.stale = true;
}

void TracePlottable::set_markers(std::vector<Marker> markers) {
    markers_ = std::move(markers);
}

TraceEnvelope::Axis TracePlottable::geometry() const {
    const QCPRange r = keyAxis()->range();
    const QCPAxisRect* rect = keyAxis()->axisRect();
    return {r.lower, r.upper, rect->left(), rect->width()};
}

void TracePlottable::compute(Line& line) {
    envelope_.compute(line.levels, line.columns);
    line.stale = false;
}

std::optional<LevelSpan> TracePlottable::refresh() {
    std::optional<LevelSpan> range;
    if (!keyAxis() || !valueAxis()) return range;
    envelope_.set_geometry(bins_, x_offset_, geometry());
    for (Line& line : traces_) {
        if (!line.shown) continue;
        compute(line);
        for (int j = 0; j < envelope_.width(); ++j)
            for (double v : {line.columns.low[size_t(j)], line.columns.high[size_t(j)]})
                if (std::isfinite(v)) widen(range, v, v);
    }
    return range;
}

TracePlottable::LevelMap TracePlottable::level_map() const {
    // The axis' own mapping (bottom - (v - lower) / size * height), as one
    // multiply-add per level.
    const QCPRange r = valueAxis()->range();
    const QRect rect = valueAxis()->axisRect()->rect();
    const double k = r.size() > 0 ? rect.height() / r.size() : 0;
    return {-k, rect.bottom() + k * r.lower, rect.top() - 2.0, rect.bottom() + 2.0};
}

double TracePlottable::LevelMap::operator()(double level) const {
    const double y = scale * level + offset;
    // Infinite levels and levels far outside sit just beyond the panel's edge.
    if (!(y >= top)) return top;
    if (!(y <= bottom)) return bottom;
    return y;
}

void TracePlottable::draw(QCPPainter* painter) {
    if (!keyAxis() || !valueAxis() || bins_ == 0) return;
    const bool moved = envelope_.set_geometry(bins_, x_offset_, geometry());
    const LevelMap map = level_map();

    // Everything goes onto a canvas of the panel's size, written pixel by
    // pixel where it can be, and onto the plot in one piece: a stroked line
    // or text drawn straight onto the plot costs many times more per row.
    const QRect r = keyAxis()->axisRect()->rect();
    if (r.isEmpty()) return;
    const QPaintDevice* device = painter->device();
    const int scale = std::max(1, int(std::lround(device ? device->devicePixelRatioF() : 1.0)));
    const QSize size = r.size() * scale;
    if (canvas_.size() != size) canvas_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    canvas_.setDevicePixelRatio(scale);
    canvas_.fill(Qt::transparent);
    for (Trace t : drawing_order) {
        Line& line = traces_[t];
        if (!line.shown) continue;
        if (moved || line.stale) compute(line);
        draw_line(line, colour(t), map, r.top(), scale);
    }
    {
        QPainter p(&canvas_);
        p.translate(-r.topLeft());
        p.setFont(small_font());  // the static texts were laid out in it
        draw_markers(&p, map);
        draw_names(&p);
    }
    painter->drawImage(r.topLeft(), canvas_);
}

void TracePlottable::draw_line(const Line& line, const QColor& colour, const LevelMap& map,
                               int top_pixel, int scale) {
    // Each pixel column is one vertical run of pixels from its smallest to its
    // largest level, stretched to meet the column before it so the trace is
    // unbroken.
    const QRgb c = qPremultiply(colour.rgba());
    const int height = canvas_.height();
    const qsizetype stride = canvas_.bytesPerLine() / qsizetype(sizeof(QRgb));
    QRgb* const pixels = reinterpret_cast<QRgb*>(canvas_.bits());
    const int columns = std::min(envelope_.width(), canvas_.width() / scale);
    bool joined = false;  // the column before had a value
    int previous = 0;     // its pixel row nearest to this column
    for (int j = 0; j < columns; ++j) {
        const double lo = line.columns.low[size_t(j)];
        if (std::isnan(lo)) {  // a gap
            joined = false;
            continue;
        }
        int top = int(std::lround(map(line.columns.high[size_t(j)]))) - top_pixel;
        int bottom = int(std::lround(map(lo))) - top_pixel;
        const int exit = joined ? std::clamp(previous, top, bottom) : top;
        if (joined) {
            top = std::min(top, previous);
            bottom = std::max(bottom, previous);
        }
        // The next column joins where this one ends nearest to the one before.
        previous = exit;
        joined = true;
        const int y0 = std::max(top * scale, 0);
        const int y1 = std::min((bottom + 1) * scale, height);
        for (int y = y0; y < y1; ++y) {
            QRgb* row = pixels + qsizetype(y) * stride + j * scale;
            for (int k = 0; k < scale; ++k) row[k] = c;
        }
    }
}

void TracePlottable::draw_markers(QPainter* painter, const LevelMap& map) {
    const QRect r = keyAxis()->axisRect()->rect();
    for (const Marker& m : markers_) {
        const double x = keyAxis()->coordToPixel(m.x);
        if (x < r.left() - marker_size || x > r.right() + marker_size) continue;
        const double y = std::isnan(m.level) ? r.top() + 2 * marker_size : map(m.level);
        // Above the point, pointing down at it; below, pointing up, where the
        // panel's top leaves no room for the number.
        const QStaticText& number = number_text(m.number);
        const double room = 2 * marker_size + number.size().height() + 2;
        const double dir = y - room - 2 >= r.top() ? -1 : 1;
        const QPointF tip(x, y + 2 * dir);
        const QPolygonF triangle{tip, tip + QPointF(-marker_size, 2 * marker_size * dir),
                                 tip + QPointF(marker_size, 2 * marker_size * dir)};
        painter->setPen(QPen(Qt::black, 0));
        painter->setBrush(Qt::white);
        painter->drawPolygon(triangle);
        painter->setPen(Qt::white);
        const double base = tip.y() + 2 * marker_size * dir;
        const QSizeF size = number.size();
        const double top = dir < 0 ? base - 1 - size.height() : base + 1;
        painter->drawStaticText(QPointF(x - size.width() / 2, top), number);
    }
}

const QStaticText& TracePlottable::number_text(int number) {
    QStaticText& t = numbers_[size_t(std::clamp(number, 1, 4) - 1)];
    if (t.text().isEmpty()) {
        t.setText(QString::number(number));
        t.setTextFormat(Qt::PlainText);
        t.prepare(QTransform(), small_font());
    }
    return t;
}

QFont TracePlottable::small_font() const {
    QFont font = parentPlot()->font();
    font.setPointSizeF(8);
    return font;
}

void TracePlottable::draw_names(QPainter* painter) {
    const QRect r = keyAxis()->axisRect()->rect();
    const QFont font = small_font();
    double width = 0, height = 0;
    for (Line& line : traces_) {
        if (!line.shown || line.name.isEmpty()) continue;
        if (line.label.text() != line.name) {
            line.label.setText(line.name);
            line.label.setTextFormat(Qt::PlainText);
            line.label.prepare(QTransform(), font);
        }
        width = std::max(width, line.label.size().width());
        height += line.label.size().height();
    }
    if (height == 0) return;
    // Top right, each in its colour, on a dark box so the traces below do not
    // get in the way.
    const QRectF box(r.right() - width - 12, r.top() + 4, width + 8, height + 4);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 170));
    painter->drawRect(box);
    double y = box.top() + 2;
    for (int t = 0; t < trace_count; ++t) {
        const Line& line = traces_[size_t(t)];
        if (!line.shown || line.name.isEmpty()) continue;
        painter->setPen(colour(Trace(t)));
        painter->drawStaticText(QPointF(box.right() - 4 - line.label.size().width(), y),
                                line.label);
        y += line.label.size().height();
    }
}

double TracePlottable::selectTest(const QPointF&, bool, QVariant*) const {
    return -1;
}

QCPRange TracePlottable::getKeyRange(bool& foundRange, QCP::SignDomain) const {
    foundRange = bins_ > 0;
    return QCPRange(x_offset_, x_offset_ + bins_);
}

QCPRange TracePlottable::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
    foundRange = false;
    return QCPRange();
}

void TracePlottable::drawLegendIcon(QCPPainter*, const QRectF&) const {}
