#pragma once

#include <qcustomplot.h>

// The layer of the 2D image. The widget shows the image from a copy of the
// view drawn by draw_region() rather than from the layer's own paint buffer:
// after a new row only that copy is drawn again and put on screen unscaled,
// with nothing below it to blend with.
class ImageLayer : public QCPLayer {
    Q_OBJECT
  public:
    ImageLayer(QCustomPlot* plot, const QString& name);

    // Draws what the layer holds inside region (widget pixels) into image,
    // sized to the region, over the background; the result is opaque.
    // image must already have the region's size and the widget's pixel ratio.
    void draw_region(QImage& image, const QRect& region, const QBrush& background);
    QSharedPointer<QCPAbstractPaintBuffer> paint_buffer() const {
        return mPaintBuffer.toStrongRef();
    }
};
