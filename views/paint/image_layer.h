// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

// The layer of the 2D image. The widget shows the image from a picture of
// the view that the image draws itself (see WaterfallImage::render) rather
// than from this layer's paint buffer, which stays empty: the layer marks
// the image's place among the others, under all of them.
class ImageLayer : public QCPLayer {
    Q_OBJECT
  public:
    ImageLayer(QCustomPlot* plot, const QString& name);

    QSharedPointer<QCPAbstractPaintBuffer> paint_buffer() const;
};
