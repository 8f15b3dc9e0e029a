// SPDX-License-Identifier: GPL-3.0-or-later
// The 2D page's paint: which layers repaint and when (paced by the
// PaintScheduler), and the paint itself, the view's picture with the layers
// above it blended in bands.
#include <algorithm>
#include <cmath>
#include <vector>

#include "history/waterfall_buffer.h"
#include "views/paint/area_composite.h"
#include "views/paint/area_layer.h"
#include "views/paint/image_layer.h"
#include "views/paint/paint_scheduler.h"
#include "views/paint/plot_internals.h"
#include "views/waterfall/waterfall_image.h"
#include "views/waterfall/waterfall_plot.h"

namespace {
// How far into the view the axes draw (inward ticks), with room to spare.
constexpr int edge = 8;
// Qt's raster engine hands a blend through a clip that is not one rectangle
// to its thread pool once it spans more than about 96 line pieces, and waits
// for it; for what a paint blends here, waking those threads costs more than
// the work (the trace case's paints spent most of their time in futex
// wake-ups). A paint is therefore done one rectangle at a time, in bands of
// fewer lines.
constexpr int band_lines = 64;
}  // namespace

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
