#include "views/paint/image_layer.h"

ImageLayer::ImageLayer(QCustomPlot* plot, const QString& name) : QCPLayer(plot, name) {}

void ImageLayer::draw_region(QImage& image, const QRect& region, const QBrush& background) {
    QCPPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(QPoint(0, 0), region.size()), background);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.translate(-region.topLeft());
    draw(&painter);
}
