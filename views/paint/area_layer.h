// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>
#include <QPointer>
#include <functional>

// A buffered layer that draws only inside some layout elements (an axis
// rect, a text row) and can repaint itself there, so a new row does not
// recomposite the whole window.
class AreaLayer : public QCPLayer {
    Q_OBJECT
  public:
    AreaLayer(QCustomPlot* plot, const QString& name, QCPLayoutElement* area);
    // A layer whose region is not a layout element's (an axis' margin): the
    // function gives it in widget pixels, as of the last layout.
    AreaLayer(QCustomPlot* plot, const QString& name, std::function<QRegion()> region);
    void add_area(QCPLayoutElement* area) { areas_.append(area); }

    // Redraws the layer into its buffer and returns the widget region it
    // draws in, for the caller to repaint; empty when the layer has no buffer
    // yet (before the first full replot).
    QRegion redraw_buffer();
    // The widget region the layer draws in: its areas, with a pixel to spare.
    QRegion region() const;
    QSharedPointer<QCPAbstractPaintBuffer> paint_buffer() const;

  private:
    QList<QPointer<QCPLayoutElement>> areas_;
    std::function<QRegion()> region_;
};
