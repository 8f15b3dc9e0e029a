// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>
#include <QTextDocument>

// A one-line title above the view that renders rich text (HTML spans), centred.
// It keeps its height when empty so the view does not jump when text appears.
class RichTitle : public QCPLayoutElement {
    Q_OBJECT
  public:
    explicit RichTitle(QCustomPlot* plot);

    void set_html(const QString& html);
    QString html() const { return html_; }

  protected:
    void draw(QCPPainter* painter) override;
    QSize minimumOuterSizeHint() const override;
    QSize maximumOuterSizeHint() const override;
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;

  private:
    QString html_;
    QTextDocument doc_;
    int line_height_ = 0;
};
