/*
 * Repaints one layer by clearing and refilling its own paint buffer, then asking the plot widget
 * to update around the axis rect.
 */
#include "views/image_layer.h"

ImageLayer::ImageLayer(QCustomPlot* plot, const QString& name, QCPAxisRect* area)
    : QCPLayer(plot, name), area_(area) {}

bool ImageLayer::repaint_area() {
    const QSharedPointer<QCPAbstractPaintBuffer> buffer = mPaintBuffer.toStrongRef();
    // area_ turns null once the axis rect is deleted.
    if (!buffer || mode() != lmBuffered || !area_) return false;
    const QRect region = area_->rect().adjusted(-1, -1, 1, 1);
    buffer->clear(Qt::transparent);
    drawToPaintBuffer();
    buffer->setInvalidated(false);
    mParentPlot->update(region);
    return true;
}
