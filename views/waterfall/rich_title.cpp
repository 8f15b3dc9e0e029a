// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/waterfall/rich_title.h"

#include <QAbstractTextDocumentLayout>

// Lays out an HTML line in a QTextDocument and paints it centred in the layout cell. The
// constructor measures a sample line once, and both size hints return that height, so the text set
// later never changes the layout. set_html only stores and parses; the new text shows at the next
// draw.
RichTitle::RichTitle(QCustomPlot* plot) : QCPLayoutElement(plot) {
    doc_.setDocumentMargin(2);
    // The readout's line (12 pt) sets the height; an empty title keeps it.
    doc_.setHtml(QStringLiteral("<span style='font-size: 12pt'>Ag</span>"));
    line_height_ = int(std::ceil(doc_.size().height()));
    doc_.clear();
}

void RichTitle::set_html(const QString& html) {
    if (html == html_) return;
    html_ = html;
    doc_.setHtml(html);
}

void RichTitle::draw(QCPPainter* painter) {
    if (html_.isEmpty()) return;
    painter->save();
    const QRect r = rect();
    const double w = doc_.idealWidth();
    painter->translate(r.left() + (r.width() - w) / 2.0,
                       r.top() + (r.height() - doc_.size().height()) / 2.0);
    // The painter is already moved to the text's corner, so the clip is in document coordinates.
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = QRectF(0, 0, w, r.height());
    doc_.documentLayout()->draw(painter, ctx);
    painter->restore();
}

QSize RichTitle::minimumOuterSizeHint() const {
    return QSize(0, line_height_ + margins().top() + margins().bottom());
}

QSize RichTitle::maximumOuterSizeHint() const {
    // The same height as the minimum fixes the row; only the width may grow.
    return QSize(QWIDGETSIZE_MAX, line_height_ + margins().top() + margins().bottom());
}

void RichTitle::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    painter->setAntialiasing(false);
}
