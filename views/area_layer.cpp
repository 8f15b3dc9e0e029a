#include "views/area_layer.h"

AreaLayer::AreaLayer(QCustomPlot* plot, const QString& name, QCPLayoutElement* area)
    : QCPLayer(plot, name), areas_{area} {}

QRegion AreaLayer::redraw_buffer() {
    const QSharedPointer<QCPAbstractPaintBuffer> buffer = mPaintBuffer.toStrongRef();
    if (!buffer || mode() != lmBuffered) return {};
    QRegion region;
    for (const auto& a : areas_)
        if (a) region += a->rect().adjusted(-1, -1, 1, 1);
    if (region.isEmpty()) return {};
    buffer->clear(Qt::transparent);
    drawToPaintBuffer();
    buffer->setInvalidated(false);
    return region;
}
