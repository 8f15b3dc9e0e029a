// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/waterfall/cursor_readout.h"

#include "views/paint/move_rate_limiter.h"
#include "views/waterfall/readout_text.h"
#include "views/waterfall/waterfall_image.h"
#include "views/waterfall/waterfall_plot.h"

namespace {
constexpr int moves_per_second = 60;

// The item runs endlessly through two points, so (dx, dy) is its direction: (0, 1) is vertical and
// (1, 0) horizontal. The plot owns the item once it is constructed.
QCPItemStraightLine* make_line(WaterfallPlot* plot, double dx, double dy) {
    auto* line = new QCPItemStraightLine(plot);
    line->setLayer(QStringLiteral("overlay"));
    line->setPen(QPen(Qt::white));
    line->setSelectable(false);
    // The waterfall's axes, even when another panel sits above it.
    for (QCPItemPosition* p : {line->point1, line->point2}) {
        p->setAxes(plot->xAxis, plot->yAxis);
        p->setAxisRect(plot->view_rect());
    }
    line->setClipAxisRect(plot->view_rect());
    line->setClipToAxisRect(true);
    line->point1->setCoords(0, 0);
    line->point2->setCoords(dx, dy);
    return line;
}

void move_line(QCPItemStraightLine* line, double x, double y, double dx, double dy) {
    // Null once the plot has cleared its items, until plot_set_up() makes new ones.
    if (!line) return;
    line->point1->setCoords(x, y);
    line->point2->setCoords(x + dx, y + dy);
}
}  // namespace

CursorReadout::CursorReadout(WaterfallPlot* plot, const ViewerParameters* params,
                             const WaterfallBuffer* history, QObject* parent)
    : QObject(parent), plot_(plot), params_(params), history_(history) {}

// The limiter needs no delete here, as it is a child object and goes with this one.
CursorReadout::~CursorReadout() {
    remove_lines();
}

void CursorReadout::set_enabled(bool on) {
    // The state is limiter_ itself, so a repeated call must stop here or it would add a second
    // limiter and more lines.
    if (on == enabled()) return;
    if (on) {
        add_lines();
        limiter_ = new MoveRateLimiter(moves_per_second, this);
        connect(limiter_, &MoveRateLimiter::delivered, this, &CursorReadout::mouse_moved);
        // The limiter is the connection's context object, so the captured pointer cannot be used
        // after the limiter is deleted.
        mouse_connection_ = connect(plot_, &QCustomPlot::mouseMove, limiter_,
                                    [l = limiter_](QMouseEvent* e) { l->moved(e->position()); });
    } else {
        disconnect(mouse_connection_);
        delete limiter_;
        limiter_ = nullptr;
        remove_lines();
        plot_->set_title_text(QString());
    }
    plot_->request_overlay_repaint();
}

void CursorReadout::add_lines() {
    v_line_ = make_line(plot_, 0, 1);
    h_line_ = make_line(plot_, 1, 0);
}

void CursorReadout::plot_set_up() {
    // If just one line is missing, both are made anew, and remove_lines() first takes out the one
    // left over.
    if (!enabled() || (v_line_ && h_line_)) return;
    remove_lines();
    add_lines();
    plot_->request_overlay_repaint();
}

void CursorReadout::remove_lines() {
    // removeItem() deletes the line. Lines the plot has already deleted read null here, so they
    // are not removed twice.
    for (auto* line : {v_line_.data(), h_line_.data()})
        if (line && plot_) plot_->removeItem(line);
    v_line_ = nullptr;
    h_line_ = nullptr;
}

void CursorReadout::mouse_moved(QPointF widget_pos) {
    // Outside the widget the lines and title keep their last state.
    if (!QRectF(plot_->rect()).contains(widget_pos)) return;
    const double x = plot_->xAxis->pixelToCoord(widget_pos.x());
    const double y = plot_->yAxis->pixelToCoord(widget_pos.y());
    move_line(v_line_, x, 0, 0, 1);
    move_line(h_line_, 0, y, 1, 0);
    // The row's time as the picture shows it, the frequency as the axis does.
    const RowTimes times = plot_->image()->row_times();
    ReadoutChoices choices;
    choices.absolute = plot_->absolute_band();
    if (plot_->clock_axis()) {
        // Points to the local above, so choices must not be kept beyond this call.
        choices.times = &times;
        choices.zone = plot_->time_zone();
        choices.zone_name = plot_->time_zone_name();
    }
    // When there is no text for this position the old title stays, though the lines have moved.
    if (const auto text = readout_text(x, y, *params_, *history_, choices))
        plot_->set_title_text(*text);
    plot_->request_overlay_repaint();
}
