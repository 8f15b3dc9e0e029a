// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

// Two small markers at the ends of the colour bar's strip, showing where the
// low and high levels can be grabbed and dragged.
class BarHandles : public QCPLayerable {
    Q_OBJECT
  public:
    BarHandles(QCustomPlot* plot, QCPColorScale* bar);

  protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

  private:
    QCPColorScale* bar_;
};
