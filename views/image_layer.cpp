#include "views/image_layer.h"

ImageLayer::ImageLayer(QCustomPlot* plot, const QString& name) : QCPLayer(plot, name) {}

bool ImageLayer::redraw() {
    const QSharedPointer<QCPAbstractPaintBuffer> buffer = mPaintBuffer.toStrongRef();
    if (!buffer || mode() != lmBuffered) return false;
    buffer->clear(Qt::transparent);
    drawToPaintBuffer();
    buffer->setInvalidated(false);
    return true;
}
