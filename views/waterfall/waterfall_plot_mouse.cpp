// SPDX-License-Identifier: GPL-3.0-or-later
// The 2D page's mouse: dragging the colour bar's ends, zoom by wheel and
// drag, and a double-click back to the whole view.
#include <algorithm>
#include <cmath>
#include <vector>

#include "history/waterfall_buffer.h"
#include "views/paint/area_composite.h"
#include "views/paint/area_layer.h"
#include "views/paint/image_layer.h"
#include "views/paint/paint_scheduler.h"
#include "views/paint/plot_internals.h"
#include "views/waterfall/waterfall_image.h"
#include "views/waterfall/waterfall_plot.h"

void WaterfallPlot::mousePressEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (event->button() == Qt::LeftButton && colorbar_rect().contains(pos.toPoint())) {
        // Upper half of the bar moves its top end, lower half its bottom end.
        const QRect strip = colorbar_strip_rect();
        drag_ = pos.y() < strip.center().y() ? Drag::top : Drag::bottom;
        drag_start_y_ = pos.y();
        drag_start_level_ =
            drag_ == Drag::top ? std::max(bar_low_, bar_high_) : std::min(bar_low_, bar_high_);
        const double span = colorbar_->dataRange().size();
        drag_pixels_per_db_ = span > 0 && strip.height() > 0 ? strip.height() / span : 1.0;
        event->accept();
        return;
    }
    QCustomPlot::mousePressEvent(event);
}

void WaterfallPlot::mouseMoveEvent(QMouseEvent* event) {
    if (drag_ == Drag::none) {
        QCustomPlot::mouseMoveEvent(event);
        return;
    }
    // Whole dB steps from where the held end was, no outer bounds; the ends never cross.
    const double steps = std::round((drag_start_y_ - event->position().y()) / drag_pixels_per_db_);
    drag_end_to(drag_start_level_ + steps);
    event->accept();
}

void WaterfallPlot::drag_end_to(double level) {
    const bool crossed = bar_low_ > bar_high_;
    // The top end is the high level, or the low one when the levels are crossed.
    const bool moving_high = (drag_ == Drag::top) != crossed;
    const double other = moving_high ? bar_low_ : bar_high_;
    const double held = moving_high ? bar_high_ : bar_low_;
    // Dragged up to or past the other end: stop at the last whole step before it.
    if (drag_ == Drag::top && level <= other)
        level = drag_start_level_ - std::max(std::ceil(drag_start_level_ - other) - 1, 0.0);
    if (drag_ == Drag::bottom && level >= other)
        level = drag_start_level_ + std::max(std::ceil(other - drag_start_level_) - 1, 0.0);
    const bool apart = drag_ == Drag::top ? level > other : level < other;
    if (!apart || level == held) return;
    if (moving_high)
        set_colorbar_levels(bar_low_, level);
    else
        set_colorbar_levels(level, bar_high_);
}

void WaterfallPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (drag_ != Drag::none) {
        drag_ = Drag::none;
        event->accept();
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
}

void WaterfallPlot::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click in the view returns to the whole area the limits allow.
    if (event->button() == Qt::LeftButton && view_rect()->rect().contains(event->pos())) {
        xAxis->setRange(limits_.x0, limits_.x1);
        yAxis->setRange(limits_.y0, limits_.y1);
        replot(rpQueuedReplot);
        event->accept();
        return;
    }
    QCustomPlot::mouseDoubleClickEvent(event);
}

void WaterfallPlot::wheelEvent(QWheelEvent* event) {
    // The bar's levels change only by dragging its ends.
    if (colorbar_rect().contains(event->position().toPoint())) {
        event->accept();
        return;
    }
    QCustomPlot::wheelEvent(event);
}
