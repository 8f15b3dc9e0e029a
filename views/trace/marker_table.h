// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>
#include <QImage>
#include <QStringList>

// The markers' readout: one line per marker in a row of the plot's layout,
// as high as its lines. The lines are rendered once per new text; a repaint
// with the same texts blits that image.
class MarkerTable : public QCPLayoutElement {
    Q_OBJECT
  public:
    explicit MarkerTable(QCustomPlot* plot);

    // True when the number of lines, and so the row's height, changed.
    bool set_lines(const QStringList& lines);

  protected:
    void draw(QCPPainter* painter) override;
    QSize minimumOuterSizeHint() const override;
    QSize maximumOuterSizeHint() const override;
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;

  private:
    QFont font_;
    int line_height_ = 0;
    QStringList lines_;
    QImage image_;
};
