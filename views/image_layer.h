#pragma once

#include <qcustomplot.h>

// A buffered layer that can redraw itself into its buffer without asking the
// widget to repaint everything, so the widget can repaint only the region the
// layer's change covers (the view).
class ImageLayer : public QCPLayer {
    Q_OBJECT
  public:
    ImageLayer(QCustomPlot* plot, const QString& name);

    // Redraws the layer into its buffer. False when the layer has no buffer
    // yet (before the first full replot).
    bool redraw();
};
