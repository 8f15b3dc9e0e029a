#pragma once

#include <qcustomplot.h>
#include <QPointer>

// A buffered layer that draws only inside one axis rect and can repaint
// itself there, so a new row does not recomposite the whole window.
class ImageLayer : public QCPLayer {
    Q_OBJECT
  public:
    ImageLayer(QCustomPlot* plot, const QString& name, QCPAxisRect* area);

    // Redraws the layer into its buffer and schedules a repaint of its area.
    // False when the layer has no buffer yet (before the first full replot).
    bool repaint_area();

  private:
    QPointer<QCPAxisRect> area_;
};
