#include "views/waterfall/waterfall_plot.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/viewer_parameters.h"
#include "history/waterfall_buffer.h"
#include "views/paint/area_composite.h"
#include "views/paint/area_layer.h"
#include "views/paint/image_layer.h"
#include "views/paint/paint_scheduler.h"
#include "views/paint/plot_internals.h"
#include "views/scales/clock_ticker.h"
#include "views/scales/color_maps.h"
#include "views/scales/scaled_ticker.h"
#include "views/waterfall/bar_handles.h"
#include "views/waterfall/rich_title.h"
#include "views/waterfall/waterfall_image.h"

namespace {
const QColor dark_background(0, 0, 0);
// How far into the view the axes draw (inward ticks), with room to spare.
constexpr int edge = 8;
// Qt's raster engine hands a blend through a clip that is not one rectangle
// to its thread pool once it spans more than about 96 line pieces, and waits
// for it; for what a paint blends here, waking those threads costs more than
// the work (the trace case's paints spent most of their time in futex
// wake-ups). A paint is therefore done one rectangle at a time, in bands of
// fewer lines.
constexpr int band_lines = 64;

const QColor axis_colour(210, 210, 210);

bool antialiasing_on = false;
QSet<WaterfallPlot*>& live_plots() {
    static QSet<WaterfallPlot*> plots;
    return plots;
}
}  // namespace

WaterfallPlot::WaterfallPlot(QWidget* parent) : QCustomPlot(parent) {
    live_plots().insert(this);
    repaints_ = new PaintScheduler([this] { paint_pending_layers(); }, this);
    apply_antialiasing();
    setBackground(QBrush(dark_background));
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    view_rect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    view_rect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
    // Row 0 at the top.
    yAxis->setRangeReversed(true);

    // The image below everything else on a buffer of its own: the grid stays hidden
    // under a waterfall anyway, and a new row repaints only this buffer.
    image_layer_ = new ImageLayer(this, QStringLiteral("image"));
    PlotInternals::insert_layer(this, layer(QStringLiteral("background"))->index(), image_layer_);
    image_layer_->setMode(QCPLayer::lmBuffered);
    image_ = new WaterfallImage(xAxis, yAxis);
    image_->setLayer(image_layer_);
    image_->set_no_value_colour(dark_background.rgb());
    xAxis->grid()->setVisible(false);
    yAxis->grid()->setVisible(false);

    x_ticker_.reset(new ScaledTicker);
    y_ticker_.reset(new ScaledTicker);
    xAxis->setTicker(x_ticker_);
    yAxis->setTicker(y_ticker_);
    clock_ticker_.reset(new ClockTicker(
        y_ticker_, [this] { return image_->row_times(); },
        [this](bool any_time) { time_ticks_generated(any_time); }));
    style_axis(xAxis);
    style_axis(yAxis);
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange& r) { keep_in_limits(xAxis, r); });
    connect(yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange& r) { keep_in_limits(yAxis, r); });

    plotLayout()->insertRow(0);
    title_ = new RichTitle(this);
    title_->setLayer(QStringLiteral("overlay"));
    plotLayout()->addElement(0, 0, title_);

    colorbar_ = new QCPColorScale(this);
    colorbar_->setType(QCPAxis::atRight);
    colorbar_->setLabel(QStringLiteral("Amplitude (dB)"));
    colorbar_->setRangeDrag(false);
    colorbar_->setRangeZoom(false);
    colorbar_->setBarWidth(14);
    style_axis(colorbar_->axis());
    plotLayout()->addElement(1, 1, colorbar_);
    (new BarHandles(this, colorbar_))->setLayer(QStringLiteral("axes"));
    auto* margins = new QCPMarginGroup(this);
    view_rect()->setMarginGroup(QCP::msTop | QCP::msBottom, margins);
    colorbar_->setMarginGroup(QCP::msTop | QCP::msBottom, margins);

    // Tick labels every 100 to 150 pixels: the lengths come from the last
    // layout, and a layout that changed them asks for one more pass.
    connect(this, &QCustomPlot::beforeReplot, this, &WaterfallPlot::follow_axis_lengths);
    connect(this, &QCustomPlot::afterLayout, this, [this] {
        if (x_ticker_->axis_length() != view_rect()->width() ||
            y_ticker_->axis_length() != view_rect()->height())
            replot(rpQueuedReplot);
        time_label_width_ = widest_time_label();
    });

    set_colormap(QStringLiteral("viridis"));
}

WaterfallPlot::~WaterfallPlot() {
    live_plots().remove(this);
}

void WaterfallPlot::style_axis(QCPAxis* axis) {
    const QPen pen(axis_colour);
    axis->setBasePen(pen);
    axis->setTickPen(pen);
    axis->setSubTickPen(pen);
    axis->setTickLabelColor(axis_colour);
    axis->setLabelColor(axis_colour);
}

void WaterfallPlot::setup_page(const ViewerParameters& p, const QString& colormap_name) {
    set_title_text(QString());
    set_colormap(colormap_name);
    configure(p);
    attach_colorbar();
}

void WaterfallPlot::clear_items() {
    clearItems();
    request_layer_repaint(layer(QStringLiteral("overlay")));
}

void WaterfallPlot::update_image(const WaterfallBuffer& history) {
    // Before the copy: a copy that fails (std::bad_alloc) leaves an empty image to show.
    request_layer_repaint(image_layer_);
    // Clock times move down with their rows.
    if (time_axis_layer_) request_layer_repaint(time_axis_layer_);
    image_->set_data(history);
    if (hold_bar_levels_) image_->set_levels(bar_low_, bar_high_);
}

void WaterfallPlot::attach_colorbar() {
    apply_bar_to_image();
}

void WaterfallPlot::apply_bar_to_image() {
    image_->set_lookup_table(lut_);
    image_->set_levels(bar_low_, bar_high_);
    request_layer_repaint(image_layer_);
}

void WaterfallPlot::set_colormap(const QString& name) {
    const auto gradient = color_maps::gradient(name);
    if (!gradient) return;
    colormap_name_ = name;
    gradient_ = *gradient;
    lut_ = color_maps::lookup_table(*gradient);
    show_gradient();
    apply_bar_to_image();
    replot(rpQueuedReplot);
}

QStringList WaterfallPlot::colormap_names() {
    return color_maps::names();
}

void WaterfallPlot::show_gradient() {
    // The bar's axis always runs upwards; with crossed levels the image maps
    // the larger value to the low end of the map, so the bar shows the map
    // upside down and both tell the same.
    colorbar_->setGradient(bar_low_ > bar_high_ ? gradient_.inverted() : gradient_);
}

void WaterfallPlot::set_colorbar_levels(double low, double high) {
    const bool was_crossed = bar_low_ > bar_high_;
    bar_low_ = low;
    bar_high_ = high;
    if ((low > high) != was_crossed) show_gradient();
    // The bar's axis needs an ordered range with some width; the image takes the levels as they
    // are.
    double a = std::min(low, high), b = std::max(low, high);
    if (!(b > a)) {
        a -= 0.5;
        b += 0.5;
    }
    colorbar_->setDataRange(QCPRange(a, b));
    apply_bar_to_image();
    replot(rpQueuedReplot);
}

void WaterfallPlot::set_hold_bar_levels(bool on) {
    hold_bar_levels_ = on;
    if (on) apply_bar_to_image();
}

QCPRange WaterfallPlot::image_levels() const {
    return image_->levels();
}
QCPRange WaterfallPlot::colorbar_levels() const {
    QCPRange r;  // unordered, as image_levels()
    r.lower = bar_low_;
    r.upper = bar_high_;
    return r;
}

void WaterfallPlot::set_interpolation(bool on) {
    image_->set_smooth(on);
    request_layer_repaint(image_layer_);
}

bool WaterfallPlot::interpolation() const {
    return image_->smooth();
}
double WaterfallPlot::image_x_offset() const {
    return image_->x_offset();
}

void WaterfallPlot::set_view_box(double x0, double x1, double y0, double y1) {
    limits_ = {x0, x1, y0, y1};
    xAxis->setRange(x0, x1);
    yAxis->setRange(y0, y1);
    replot(rpQueuedReplot);
}

bool WaterfallPlot::can_show(const ViewBox& box) {
    return QCPRange::validRange(box.x0, box.x1) && QCPRange::validRange(box.y0, box.y1);
}

void WaterfallPlot::keep_in_limits(QCPAxis* axis, const QCPRange& range) {
    if (!clamping_) {
        const double lo = axis == xAxis ? limits_.x0 : limits_.y0;
        const double hi = axis == xAxis ? limits_.x1 : limits_.y1;
        QCPRange c = range;
        if (c.size() >= hi - lo)
            c = QCPRange(lo, hi);
        else if (c.lower < lo)
            c = QCPRange(lo, lo + c.size());
        else if (c.upper > hi)
            c = QCPRange(hi - c.size(), hi);
        c.lower = std::max(c.lower, lo);
        c.upper = std::min(c.upper, hi);
        if (c.lower != range.lower || c.upper != range.upper) {
            clamping_ = true;
            axis->setRange(c);
            clamping_ = false;
        }
    }
    update_axis_label(axis);
}

void WaterfallPlot::set_title_text(const QString& rich_text) {
    if (rich_text == title_->html()) return;
    title_->set_html(rich_text);
    request_layer_repaint(title_->layer());
}

QString WaterfallPlot::title_text() const {
    return title_->html();
}

QRect WaterfallPlot::colorbar_rect() const {
    return colorbar_->outerRect();
}
QRect WaterfallPlot::colorbar_strip_rect() const {
    return colorbar_->axis()->axisRect()->rect();
}

QImage WaterfallPlot::render_to_image() {
    replot();
    fresh_paint_ = true;
    const QImage image = grab().toImage();
    fresh_paint_ = false;
    return image;
}

void WaterfallPlot::set_global_antialiasing(bool on) {
    antialiasing_on = on;
    for (WaterfallPlot* plot : live_plots()) plot->apply_antialiasing();
}

bool WaterfallPlot::global_antialiasing() {
    return antialiasing_on;
}

void WaterfallPlot::apply_antialiasing() {
    // Takes effect at the next redraw; nothing is redrawn here.
    setAntialiasedElements(antialiasing_on ? QCP::aeAll : QCP::aeNone);
    setNotAntialiasedElements(antialiasing_on ? QCP::aeNone : QCP::aeAll);
}

void WaterfallPlot::request_layer_repaint(QCPLayer* l) {
    if (!l) return;
    if (!pending_layers_.contains(l)) pending_layers_.append(l);
    repaints_->request();
}

void WaterfallPlot::flush_repaints() {
    repaints_->flush();
}

void WaterfallPlot::paint_pending_layers() {
    const auto layers = std::exchange(pending_layers_, {});
    // A full replot on its way draws these layers too.
    if (PlotInternals::replot_queued(this)) return;
    // Before the first full replot no layer has a buffer to paint into.
    const PlotInternals::Buffers& buffers = PlotInternals::paint_buffers(this);
    if (buffers.isEmpty() || PlotInternals::buffers_invalidated(this)) {
        replot();
        return;
    }
    if (time_axis_layer_ && layers.contains(time_axis_layer_) && !refresh_time_ticks()) {
        replot();
        return;
    }
    // Everything that changed goes to the screen in one paint, painted at
    // once, so that the scheduler sees its cost. What the image shows is
    // settled by the paint itself.
    QRegion region;
    QRegion area;
    qsizetype area_buffer = -1;
    int areas = 0;
    for (const auto& l : layers) {
        if (l == image_layer_) {
            region += view_pixels();
        } else if (auto* area_layer = qobject_cast<AreaLayer*>(l.data())) {
            const QRegion drawn = area_layer->redraw_buffer();
            if (drawn.isEmpty()) {
                replot();
                return;
            }
            region += drawn;
            area += drawn;
            area_buffer = buffers.indexOf(area_layer->paint_buffer());
            ++areas;
        } else if (l) {
            // Redraws its buffer and asks for a paint of the whole widget.
            l->replot();
        }
    }
    if (region.isEmpty()) return;
    // One area layer outside the view: what lies under and over it is
    // composed once and reused while no other buffer changes.
    // Only its part outside the view: inside, the view's picture covers
    // what lies under it (the clock axis' ticks reach a few pixels in).
    const qsizetype image_buffer = buffers.indexOf(image_layer_->paint_buffer());
    const QRegion outside = area.subtracted(view_pixels());
    if (areas == 1 && area_buffer >= 0 && image_buffer >= 0 && !outside.isEmpty() &&
        PlotInternals::background_brush(this).style() != Qt::NoBrush)
        area_composite_.prepare(buffers, area_buffer, image_buffer, outside, surface(),
                                [this](QCPPainter& p, const QRect& r) { paint_background(p, r); });
    repaint(region);
}

AreaComposite::Surface WaterfallPlot::surface() const {
    const qreal dpr = devicePixelRatioF();
    const QBrush& brush = PlotInternals::background_brush(this);
    return {(QSizeF(size()) * dpr).toSize(), dpr,
            qint64(brush.color().rgba()) ^ (background().cacheKey() << 1) ^
                (qint64(brush.style()) << 40)};
}

void WaterfallPlot::insert_layer_above(QCPLayer* l, const QString& below) {
    PlotInternals::insert_layer(this, layer(below)->index() + 1, l);
}

void WaterfallPlot::request_overlay_repaint() {
    request_layer_repaint(layer(QStringLiteral("overlay")));
}

QRect WaterfallPlot::view_pixels() const {
    return view_rect()->rect().adjusted(-1, -1, 1, 1);
}

// QCustomPlot's paint, except that the image comes from a picture of the
// view drawn by the image itself (opaque), and the buffers above it are
// blended inside the view only where they draw something there: usually
// just along its edges, where the axes' ticks reach in. Everything kept
// between paints is checked against the state it was made from.
void WaterfallPlot::paintEvent(QPaintEvent* event) {
    const PlotInternals::Buffers& buffers = PlotInternals::paint_buffers(this);
    const qsizetype image_buffer = buffers.indexOf(image_layer_->paint_buffer());
    if (image_buffer < 0) {
        QCustomPlot::paintEvent(event);
        return;
    }
    QCPPainter painter(this);
    if (!painter.isActive()) return;
    const QRect view = view_pixels();
    const qreal dpr = devicePixelRatioF();
    const QRgb background = PlotInternals::background_brush(this).color().rgb();
    QImage fresh;
    if (fresh_paint_) {
        image_->render(fresh, view, dpr, background, true);
    } else {
        const ViewKey key = image_->key(view, dpr, background);
        if (!(key == view_key_)) {
            image_->render(view_image_, view, dpr, background, false);
            view_key_ = key;
            if (image_->take_colours_refused()) emit colours_refused();
        }
    }
    const QImage& picture = fresh_paint_ ? fresh : view_image_;

    const bool only_view = view.contains(event->rect());
    const QRect inside = view.adjusted(edge, edge, -edge, -edge);
    const QRegion edges = QRegion(view).subtracted(inside);
    const QRegion outside_and_edges = event->region().subtracted(view) + edges;
    const bool touches_inside = event->region().intersects(inside);
    std::vector<bool> draws(size_t(buffers.size()), true);
    if (!fresh_paint_ && touches_inside)
        for (qsizetype i = image_buffer + 1; i < buffers.size(); ++i)
            draws[size_t(i)] = draws_inside(i, inside);
    const AreaComposite::Surface here = surface();
    const int rows = std::max(1, int(band_lines / dpr));
    // A band that reaches across the view's edge is cut there: its part
    // outside can then come from the composite (the time axis' margin beside
    // a new row), and every step below keeps to its band anyway.
    std::vector<QRect> pieces;
    for (const QRect& band : bands_of(event->region(), rows)) {
        if (!band.intersects(view) || view.contains(band)) {
            pieces.push_back(band);
            continue;
        }
        pieces.push_back(band & view);
        for (const QRect& part : QRegion(band).subtracted(view)) pieces.push_back(part);
    }
    for (const QRect& band : pieces) {
        if (!fresh_paint_ && !band.intersects(view) && area_composite_.holds(band, buffers, here)) {
            area_composite_.paint(painter, band);
            continue;
        }
        // Inside the view the picture is opaque: nothing under it shows.
        if (!only_view && !view.contains(band)) {
            paint_background(painter, band);
            for (qsizetype i = 0; i < image_buffer; ++i)
                draw_buffer_part(painter, buffers[i].data(), band);
        }
        const QRect image_band = band & view;
        if (!image_band.isEmpty())
            painter.drawImage(image_band.topLeft(), picture,
                              QRectF(QPointF(image_band.topLeft() - view.topLeft()) * dpr,
                                     QSizeF(image_band.size()) * dpr));
        const QRegion band_edges = outside_and_edges & band;
        for (qsizetype i = image_buffer + 1; i < buffers.size(); ++i) {
            if (!draws[size_t(i)]) {
                for (const QRect& part : band_edges)
                    draw_buffer_part(painter, buffers[i].data(), part);
            } else {
                draw_buffer_part(painter, buffers[i].data(), band);
            }
        }
    }
}

void WaterfallPlot::paint_background(QCPPainter& painter, const QRect& part) {
    PlotInternals::paint_background(this, painter, part);
}

bool WaterfallPlot::draws_inside(qsizetype i, const QRect& rect) {
    const PlotInternals::Buffers& buffers = PlotInternals::paint_buffers(this);
    const QCPAbstractPaintBuffer* buffer = buffers[i].data();
    // A layer that keeps to its areas draws inside rect only where they meet it.
    for (int li = 0; li < layerCount(); ++li)
        if (auto* area_layer = qobject_cast<AreaLayer*>(layer(li));
            area_layer && area_layer->paint_buffer().data() == buffer)
            return area_layer->region().intersects(rect);
    if (inside_probes_.size() != size_t(buffers.size()))
        inside_probes_.assign(size_t(buffers.size()), {});
    InsideProbe& probe = inside_probes_[size_t(i)];
    const qint64 stamp = buffer_stamp(buffer);
    if (stamp != 0 && probe.buffer == buffer && probe.stamp == stamp && probe.rect == rect)
        return probe.draws;
    probe = {buffer, stamp, rect, true};
    if (rect.isEmpty()) return true;
    const qreal dpr = devicePixelRatioF();
    QImage image((QSizeF(rect.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QCPPainter p(&image);
        p.translate(-rect.topLeft());
        buffers[i]->draw(&p);
    }
    bool any = false;
    for (int y = 0; y < image.height() && !any; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        any = std::any_of(line, line + image.width(), [](QRgb px) { return qAlpha(px) != 0; });
    }
    probe.draws = any;
    return any;
}

void WaterfallPlot::mousePressEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (event->button() == Qt::LeftButton && colorbar_rect().contains(pos.toPoint())) {
        // Upper half of the bar moves its top end, lower half its bottom end.
        const QRect strip = colorbar_strip_rect();
        drag_ = pos.y() < strip.center().y() ? Drag::top : Drag::bottom;
        drag_start_y_ = pos.y();
        drag_start_level_ =
            drag_ == Drag::top ? std::max(bar_low_, bar_high_) : std::min(bar_low_, bar_high_);
        const double span = colorbar_->dataRange().size();
        drag_pixels_per_db_ = span > 0 && strip.height() > 0 ? strip.height() / span : 1.0;
        event->accept();
        return;
    }
    QCustomPlot::mousePressEvent(event);
}

void WaterfallPlot::mouseMoveEvent(QMouseEvent* event) {
    if (drag_ == Drag::none) {
        QCustomPlot::mouseMoveEvent(event);
        return;
    }
    // Whole dB steps from where the held end was, no outer bounds; the ends never cross.
    const double steps = std::round((drag_start_y_ - event->position().y()) / drag_pixels_per_db_);
    drag_end_to(drag_start_level_ + steps);
    event->accept();
}

void WaterfallPlot::drag_end_to(double level) {
    const bool crossed = bar_low_ > bar_high_;
    // The top end is the high level, or the low one when the levels are crossed.
    const bool moving_high = (drag_ == Drag::top) != crossed;
    const double other = moving_high ? bar_low_ : bar_high_;
    const double held = moving_high ? bar_high_ : bar_low_;
    // Dragged up to or past the other end: stop at the last whole step before it.
    if (drag_ == Drag::top && level <= other)
        level = drag_start_level_ - std::max(std::ceil(drag_start_level_ - other) - 1, 0.0);
    if (drag_ == Drag::bottom && level >= other)
        level = drag_start_level_ + std::max(std::ceil(other - drag_start_level_) - 1, 0.0);
    const bool apart = drag_ == Drag::top ? level > other : level < other;
    if (!apart || level == held) return;
    if (moving_high)
        set_colorbar_levels(bar_low_, level);
    else
        set_colorbar_levels(level, bar_high_);
}

void WaterfallPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (drag_ != Drag::none) {
        drag_ = Drag::none;
        event->accept();
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
}

void WaterfallPlot::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click in the view returns to the whole area the limits allow.
    if (event->button() == Qt::LeftButton && view_rect()->rect().contains(event->pos())) {
        xAxis->setRange(limits_.x0, limits_.x1);
        yAxis->setRange(limits_.y0, limits_.y1);
        replot(rpQueuedReplot);
        event->accept();
        return;
    }
    QCustomPlot::mouseDoubleClickEvent(event);
}

void WaterfallPlot::wheelEvent(QWheelEvent* event) {
    // The bar's levels change only by dragging its ends.
    if (colorbar_rect().contains(event->position().toPoint())) {
        event->accept();
        return;
    }
    QCustomPlot::wheelEvent(event);
}
