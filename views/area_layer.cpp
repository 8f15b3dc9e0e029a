/*
 * Redraws one plot layer in its own buffer and returns the widget region it covers, so that a
 * caller can repaint just that part. The region comes from a layout element or from a callback; an
 * empty result means nothing was drawn.
 */
#include "views/area_layer.h"

AreaLayer::AreaLayer(QCustomPlot* plot, const QString& name, QCPLayoutElement* area)
    : QCPLayer(plot, name), areas_{area} {}

AreaLayer::AreaLayer(QCustomPlot* plot, const QString& name, std::function<QRegion()> region)
    : QCPLayer(plot, name), region_(std::move(region)) {}

QRegion AreaLayer::redraw_buffer() {
    const QSharedPointer<QCPAbstractPaintBuffer> buffer = mPaintBuffer.toStrongRef();
    if (!buffer || mode() != lmBuffered) return {};
    const QRegion drawn = region();
    if (drawn.isEmpty()) return {};
    // drawToPaintBuffer() paints over what the buffer holds, so the old picture must go first.
    buffer->clear(Qt::transparent);
    drawToPaintBuffer();
    buffer->setInvalidated(false);
    return drawn;
}

QRegion AreaLayer::region() const {
    QRegion r;
    for (const auto& a : areas_)
        if (a) r += a->rect().adjusted(-1, -1, 1, 1);
    if (region_) r += region_();
    return r;
}
