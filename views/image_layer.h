#pragma once

#include <qcustomplot.h>

// A buffered layer that can repaint itself and ask the widget to repaint only
// a region (the view), so a new row does not recomposite the whole window.
class ImageLayer : public QCPLayer {
    Q_OBJECT
  public:
    ImageLayer(QCustomPlot* plot, const QString& name);

    // Redraws the layer into its buffer and schedules a repaint of region.
    // False when the layer has no buffer yet (before the first full replot).
    bool repaint_region(const QRect& region);
};
