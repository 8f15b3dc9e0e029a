#include "views/image_layer.h"

ImageLayer::ImageLayer(QCustomPlot* plot, const QString& name) : QCPLayer(plot, name) {}

void ImageLayer::draw_region(QImage& image, const QRect& region, const QBrush& background) {
    const qreal dpr = mParentPlot->devicePixelRatioF();
    const QSize size = region.size() * dpr;
    if (image.size() != size) image = QImage(size, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    QCPPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(QPoint(0, 0), region.size()), background);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.translate(-region.topLeft());
    draw(&painter);
}
