// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/paint/area_layer.h"

#include "views/paint/plot_internals.h"

AreaLayer::AreaLayer(QCustomPlot* plot, const QString& name, QCPLayoutElement* area)
    : QCPLayer(plot, name), areas_{area} {}

AreaLayer::AreaLayer(QCustomPlot* plot, const QString& name, std::function<QRegion()> region)
    : QCPLayer(plot, name), region_(std::move(region)) {}

QRegion AreaLayer::redraw_buffer() {
    const QSharedPointer<QCPAbstractPaintBuffer> buffer = paint_buffer();
    if (!buffer || mode() != lmBuffered) return {};
    const QRegion drawn = region();
    if (drawn.isEmpty()) return {};
    // Cleared only where the layer draws: the buffer is as large as the
    // widget, and the clock time axis redraws its margin with every row. As
    // the library's own layers do it, the painter handed out is the caller's
    // to delete before the buffer is told that painting is done.
    if (QCPPainter* painter = buffer->startPainting()) {
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : drawn) painter->fillRect(r, Qt::transparent);
        delete painter;
        buffer->donePainting();
    }
    PlotInternals::draw_layer_to_buffer(this);
    buffer->setInvalidated(false);
    return drawn;
}

QSharedPointer<QCPAbstractPaintBuffer> AreaLayer::paint_buffer() const {
    return PlotInternals::layer_buffer(this);
}

QRegion AreaLayer::region() const {
    QRegion r;
    for (const auto& a : areas_)
        if (a) r += a->rect().adjusted(-1, -1, 1, 1);
    if (region_) r += region_();
    return r;
}
