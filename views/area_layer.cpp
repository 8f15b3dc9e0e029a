#include "views/area_layer.h"

AreaLayer::AreaLayer(QCustomPlot* plot, const QString& name, QCPLayoutElement* area)
    : QCPLayer(plot, name), areas_{area} {}

bool AreaLayer::repaint_area() {
    const QSharedPointer<QCPAbstractPaintBuffer> buffer = mPaintBuffer.toStrongRef();
    if (!buffer || mode() != lmBuffered) return false;
    QRegion region;
    for (const auto& a : areas_)
        if (a) region += a->rect().adjusted(-1, -1, 1, 1);
    if (region.isEmpty()) return false;
    buffer->clear(Qt::transparent);
    drawToPaintBuffer();
    buffer->setInvalidated(false);
    mParentPlot->update(region);
    return true;
}
