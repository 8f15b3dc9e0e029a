// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/waterfall/bar_handles.h"

BarHandles::BarHandles(QCustomPlot* plot, QCPColorScale* bar) : QCPLayerable(plot), bar_(bar) {}

void BarHandles::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    applyAntialiasingHint(painter, antialiased(), QCP::aeOther);
}

void BarHandles::draw(QCPPainter* painter) {
    // The colour scale builds its axis and axis rect itself, so each link is checked before use.
    if (!bar_ || !bar_->axis() || !bar_->axis()->axisRect()) return;
    const QRect strip = bar_->axis()->axisRect()->rect();
    if (strip.isEmpty()) return;
    constexpr int size = 5;
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(230, 230, 230));
    // Triangles left of the strip, pointing at its top (high) and bottom (low) end.
    for (const int y : {strip.top(), strip.bottom()}) {
        // With the strip's left at 40 and top at 10, the tip is at (39, 10) and the base at x 34
        // from y 5 to 15, so the handles reach 5 pixels past the strip's ends.
        const QPointF tip(strip.left() - 1, y);
        const QPolygonF triangle{tip, tip + QPointF(-size, -size), tip + QPointF(-size, size)};
        painter->drawPolygon(triangle);
    }
}
