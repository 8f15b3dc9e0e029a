// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/trace/spectrum_trace.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <algorithm>
#include <cmath>

#include "common/viewer_parameters.h"
#include "history/waterfall_buffer.h"
#include "views/paint/area_layer.h"
#include "views/paint/move_rate_limiter.h"
#include "views/scales/bin_x.h"
#include "views/scales/scaled_ticker.h"
#include "views/trace/marker_table.h"
#include "views/trace/peak_search.h"
#include "views/waterfall/waterfall_plot.h"

namespace {
// How close a click must come to snap onto a peak or grab a marker.
constexpr double reach_pixels = 6;
// The panel's share of the height it splits with the waterfall.
constexpr double panel_stretch = 1;
constexpr double waterfall_stretch = 3;
// One menu entry is made per value, in rows. The entry equal to the statistics' default time
// constant starts checked, so a default missing from this list would leave none checked.
const int time_constants[] = {2, 5, 10, 20, 50, 100};

// With n left at -1 Qt does no plural handling and leaves any %n in the text; a count of 0 or more
// is put in its place.
QString tr_trace(const char* text, int n = -1) {
    return QCoreApplication::translate("SpectrumTrace", text, nullptr, n);
}
}  // namespace

SpectrumTrace::SpectrumTrace(WaterfallPlot* plot, const ViewerParameters* params,
                             const WaterfallBuffer* history, QObject* parent)
    : QObject(parent), plot_(plot), params_(params), history_(history) {
    build_menu();
    // The marker table follows the levels ten times a second, the last ones always.
    table_limiter_ = new MoveRateLimiter(10, this);
    connect(table_limiter_, &MoveRateLimiter::delivered, this, [this] {
        // The texts are built on delivery, not when the update was queued, so the table gets the
        // levels current at that moment.
        show_marker_table(marker_texts());
        repaint();
    });
    // Without this policy the widget never emits customContextMenuRequested, and a right-click
    // would reach neither marker removal nor the menu.
    plot_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot_, &QWidget::customContextMenuRequested, this, &SpectrumTrace::context_menu);
    connect(plot_, &QCustomPlot::mousePress, this, &SpectrumTrace::mouse_pressed);
    connect(plot_, &QCustomPlot::mouseMove, this, &SpectrumTrace::mouse_moved);
    connect(plot_, &QCustomPlot::mouseRelease, this, &SpectrumTrace::mouse_released);
}

SpectrumTrace::~SpectrumTrace() {
    // The plot may be destroyed first. plot_ then reads null, and the layout that remove_panel
    // would restore is gone too.
    if (plot_ && shown()) remove_panel();
}

void SpectrumTrace::build_menu() {
    menu_ = new QMenu(plot_);
    menu_->setObjectName("trace_menu");
    const auto checkable = [this](const char* name, const char* text) {
        QAction* a = menu_->addAction(tr_trace(text));
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        // Showing or hiding a trace changes which levels count towards the vertical range, so the
        // fit has to follow update_traces, which passes the new state to the plottable.
        connect(a, &QAction::toggled, this, [this] {
            update_traces();
            fit_levels();
            repaint();
        });
        return a;
    };
    max_hold_action = checkable("trace_max_hold_action", "Max hold");
    min_hold_action = checkable("trace_min_hold_action", "Min hold");
    average_action = checkable("trace_average_action", "Average");
    QMenu* tau = menu_->addMenu(tr_trace("Average time constant"));
    tau->setObjectName("trace_time_constant_menu");
    // An action group is exclusive by default: choosing one time constant unchecks the previous
    // one.
    time_constant_group = new QActionGroup(menu_);
    for (int rows : time_constants) {
        QAction* a = tau->addAction(tr_trace("%n rows", rows));
        a->setObjectName(QStringLiteral("trace_time_constant_%1").arg(rows));
        a->setCheckable(true);
        a->setChecked(rows == int(TraceStatistics::default_time_constant));
        time_constant_group->addAction(a);
        // triggered, unlike toggled, does not fire for the setChecked above, so building the menu
        // leaves the statistics' time constant alone.
        connect(a, &QAction::triggered, this, [this, rows] {
            stats_.set_time_constant(rows);
            update_traces();
            repaint();
        });
    }
    reset_holds_action = menu_->addAction(tr_trace("Reset holds"));
    reset_holds_action->setObjectName("trace_reset_holds_action");
    connect(reset_holds_action, &QAction::triggered, this, &SpectrumTrace::reset_holds);
    menu_->addSeparator();
    peak_search_action = menu_->addAction(tr_trace("Peak search"));
    peak_search_action->setObjectName("trace_peak_search_action");
    connect(peak_search_action, &QAction::triggered, this, &SpectrumTrace::peak_search);
    clear_markers_action = menu_->addAction(tr_trace("Clear markers"));
    clear_markers_action->setObjectName("trace_clear_markers_action");
    connect(clear_markers_action, &QAction::triggered, this, [this] {
        markers_.clear();
        update_markers(true);
        repaint();
    });
}

void SpectrumTrace::set_shown(bool on) {
    // A second build would insert another panel and overwrite the saved stretch factors with those
    // of the already changed layout.
    if (on == shown()) return;
    if (on) {
        // The panel comes first because shown() tests panel_: reset_holds would otherwise neither
        // feed the newest row to the holds nor redraw.
        build_panel();
        reset_holds();
    } else {
        remove_panel();
    }
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void SpectrumTrace::build_panel() {
    QCPLayoutGrid* layout = plot_->plotLayout();
    QCPAxisRect* view = plot_->view_rect();
    int row = 0;
    while (row < layout->rowCount() && layout->element(row, 0) != view) ++row;
    // Saved before any row is inserted, so the list has one factor per original row when
    // remove_panel puts it back.
    saved_row_stretch_ = layout->rowStretchFactors();

    // Axes of our own: the frequency axis shares the waterfall's ticker and
    // range, the level axis fits the data.
    panel_ = new QCPAxisRect(plot_, false);
    QCPAxis* x = panel_->addAxis(QCPAxis::atBottom);
    QCPAxis* y = panel_->addAxis(QCPAxis::atLeft);
    for (QCPAxis* a : {x, y}) {
        WaterfallPlot::style_axis(a);
        a->grid()->setPen(QPen(QColor(70, 70, 70), 0, Qt::DotLine));
        a->grid()->setZeroLinePen(a->grid()->pen());
        a->grid()->setVisible(true);
        a->setLayer(QStringLiteral("axes"));
        a->grid()->setLayer(QStringLiteral("grid"));
    }
    x->setTicker(plot_->xAxis->ticker());
    x->setTickLabels(false);
    x->setRange(plot_->xAxis->range());
    auto level_ticker = QSharedPointer<ScaledTicker>::create();
    // A quarter of the height is short: labels closer than on the long axes.
    level_ticker->set_label_spacing(35, 55);
    y->setTicker(level_ticker);
    y->setLabel(tr_trace("Level (dB)"));
    // Only a starting range; fit_levels moves it once a shown trace has a finite level.
    y->setRange(0, 1);
    // Dragging is off because a left press on the panel places or grabs a marker. The wheel zooms
    // x alone, as the levels are fitted to the data.
    panel_->setRangeDrag(Qt::Orientations());
    panel_->setRangeZoom(Qt::Horizontal);
    panel_->setRangeZoomAxes(x, nullptr);
    // The new row takes the waterfall's index and pushes the waterfall down by one: from row 0 it
    // moves to row 1, hence row + 1 for its stretch below.
    layout->insertRow(row);
    layout->addElement(row, 0, panel_);
    layout->setRowStretchFactor(row, panel_stretch);
    layout->setRowStretchFactor(row + 1, waterfall_stretch);

    // Same left and right edges as the waterfall, so both map x alike.
    edges_ = new QCPMarginGroup(plot_);
    view->setMarginGroup(QCP::msLeft | QCP::msRight, edges_);
    panel_->setMarginGroup(QCP::msLeft | QCP::msRight, edges_);

    // The traces repaint on a buffer of their own, within the panel only.
    layer_ = new AreaLayer(plot_, QStringLiteral("trace"), panel_);
    plot_->insert_layer_above(layer_, QStringLiteral("main"));
    layer_->setMode(QCPLayer::lmBuffered);
    // The base class constructor registers the plottable with the plot, which owns it from then
    // on; removePlottable deletes it.
    plottable_ = new TracePlottable(x, y);
    plottable_->setLayer(layer_);

    // This connection and the next keep both frequency axes equal. They do not loop, since
    // setRange emits nothing when the range is unchanged. With panel_ as context this one ends
    // with the panel, so the lambda never meets a null panel_.
    connect(plot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), panel_,
            [this](const QCPRange& r) {
                panel_->axis(QCPAxis::atBottom)->setRange(r);
                fit_levels();
            });
    connect(x, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot_,
            [this](const QCPRange& r) { plot_->xAxis->setRange(r); });
    // The panel's height changes with the plot's size, so the ticker is told the axis length again
    // before each replot.
    connect(plot_, &QCustomPlot::beforeReplot, panel_,
            [this, level_ticker] { level_ticker->set_axis_length(panel_->height()); });
}

void SpectrumTrace::remove_panel() {
    dragged_.reset();
    // The table goes while layer_, edges_ and the panel still exist, as it uses all three.
    show_marker_table({});
    // Removed before its layer, because removeLayer moves whatever is still on a layer to a
    // neighbouring one instead of deleting it.
    plot_->removePlottable(plottable_);
    plottable_ = nullptr;
    plot_->removeLayer(layer_);
    layer_ = nullptr;
    QCPLayoutGrid* layout = plot_->plotLayout();
    // Deletes the panel together with its axes, which also clears the guarded pointer panel_; from
    // here on shown() is false.
    layout->remove(panel_);
    // Drops the emptied row. The saved factors are accepted only when their number equals the
    // number of rows, so this must precede the restore.
    layout->simplify();
    layout->setRowStretchFactors(saved_row_stretch_);
    plot_->view_rect()->setMarginGroup(QCP::msLeft | QCP::msRight, nullptr);
    delete edges_;
    edges_ = nullptr;
}

void SpectrumTrace::row_pushed() {
    if (shown() && !history_->empty()) stats_.add_row(history_->row(0));
}

void SpectrumTrace::take_newest() {
    if (history_->empty()) {
        newest_.clear();
        return;
    }
    const auto row = history_->row(0);
    // The plottable holds a span over newest_, not a copy. When N changes this may reallocate or
    // shorten the vector, so update_traces must run before anything reads the plottable again, as
    // redraw does.
    newest_.assign(row.begin(), row.end());  // same length: no allocation
}

void SpectrumTrace::redraw() {
    if (!shown()) return;
    take_newest();
    update_traces();
    update_markers(false);
    fit_levels();
    repaint();
}

void SpectrumTrace::frequencies_changed() {
    if (!shown()) return;
    // The bins stay where they are; only the frequencies in the table's texts read differently, so
    // the traces need no update.
    update_markers(true);
    repaint();
}

void SpectrumTrace::reset_holds() {
    // Sized for the current N before the newest row goes in. While hidden the holds stay without a
    // row, which set_shown makes up for by calling this again.
    stats_.reset(history_->bins());
    if (shown() && !history_->empty()) stats_.add_row(history_->row(0));
    redraw();
}

void SpectrumTrace::history_replaced(bool reset) {
    // Markers are stored as bin numbers, which would stand for other frequencies, or lie past the
    // end, under another N. This comes before the redraw, which draws whatever markers are left.
    if (history_->bins() != marker_bins_) markers_.clear();
    if (reset)
        reset_holds();
    else
        redraw();
}

double SpectrumTrace::x_offset() const {
    return bin_x_offset(history_->bins());
}

void SpectrumTrace::update_traces() {
    if (!plottable_) return;
    plottable_->set_x_offset(x_offset());
    plottable_->set_trace(TracePlottable::newest, newest_, true, tr_trace("Newest row"));
    plottable_->set_trace(TracePlottable::max_hold, stats_.max_hold(), max_hold_action->isChecked(),
                          max_hold_action->text());
    plottable_->set_trace(TracePlottable::min_hold, stats_.min_hold(), min_hold_action->isChecked(),
                          min_hold_action->text());
    plottable_->set_trace(TracePlottable::average, stats_.average(), average_action->isChecked(),
                          tr_trace("Average (%n rows)", int(std::lround(stats_.time_constant()))));
}

MarkerReading SpectrumTrace::reading(int slot) const {
    const int bin = markers_.bin(slot);
    // An unplaced slot (bin -1) or a bin beyond the newest row, as with an empty history, reads
    // NaN rather than out of bounds.
    const double level = bin >= 0 && size_t(bin) < newest_.size() ? newest_[size_t(bin)] : NAN;
    // The frequency is taken without the half bin that centres the drawn mark. With an offset of
    // -512 and a scale of 0.5, bin 612 reads 100 * 0.5 = 50 kHz and is drawn at x = 100.5.
    return {(bin + x_offset()) * params_->freq_scale, level};
}

QStringList SpectrumTrace::marker_texts() const {
    QStringList texts;
    const auto first = markers_.placed(0) ? std::optional<MarkerReading>(reading(0)) : std::nullopt;
    const auto absolute = plot_->absolute_band();
    for (int s = 0; s < TraceMarkers::max_markers; ++s)
        if (markers_.placed(s)) texts << marker_text(s, reading(s), first, absolute);
    return texts;
}

void SpectrumTrace::update_markers(bool at_once) {
    if (!plottable_) return;
    std::vector<TracePlottable::Marker> marks;
    for (int s = 0; s < TraceMarkers::max_markers; ++s)
        if (markers_.placed(s))
            marks.push_back({s + 1, markers_.bin(s) + x_offset() + 0.5, reading(s).level});
    plottable_->set_markers(std::move(marks));
    // With no marker left the table goes at once instead of waiting for the limiter.
    if (at_once || markers_.count() == 0)
        show_marker_table(marker_texts());
    else
        table_limiter_->moved({});
}

void SpectrumTrace::show_marker_table(const QStringList& texts) {
    QCPLayoutGrid* layout = plot_->plotLayout();
    if (texts.isEmpty()) {
        if (table_) {
            // Deletes the table, which clears table_, so the next marker builds a new one.
            layout->remove(table_);
            layout->simplify();
            plot_->replot(QCustomPlot::rpQueuedReplot);
        }
        return;
    }
    if (!table_) {
        int row = 0;
        while (row < layout->rowCount() && layout->element(row, 0) != panel_) ++row;
        table_ = new MarkerTable(plot_);
        // On the traces' layer, so new levels repaint it with them.
        table_->setLayer(layer_);
        // The layer was created for the panel's area only; the table lies outside it and has to be
        // added to be repainted with the traces.
        layer_->add_area(table_);
        layout->insertRow(row);
        layout->addElement(row, 0, table_);
        // Starts where the panel's data starts.
        table_->setMarginGroup(QCP::msLeft | QCP::msRight, edges_);
    }
    // Another number of lines changes the layout; otherwise the layer's
    // repaint that follows draws the new texts.
    if (table_->set_lines(texts)) plot_->replot(QCustomPlot::rpQueuedReplot);
}

void SpectrumTrace::fit_levels() {
    if (!plottable_) return;
    // Recomputes the columns for the current axis and returns the finite span of the shown traces
    // in view. With no such level the old range stays.
    const auto data = plottable_->refresh();
    if (!data) return;
    QCPAxis* y = panel_->axis(QCPAxis::atLeft);
    const LevelSpan now{y->range().lower, y->range().upper};
    // Room above the data for a marker's triangle and number.
    constexpr double label_pixels = 24;
    // Headroom is a fraction of the height left for data: a panel of 224 pixels gives 24 / 200 =
    // 0.12. The lower bound on the divisor keeps it at 1 or less for a very low or not yet laid
    // out panel.
    const double headroom = label_pixels / std::max(panel_->height() - label_pixels, label_pixels);
    const LevelSpan next = follow_levels(now, data->low, data->high, headroom);
    if (next.low != now.low || next.high != now.high) {
        y->setRange(next.low, next.high);
        // New tick labels: the whole plot, not just the traces' layer.
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }
}

void SpectrumTrace::repaint() {
    if (layer_) plot_->request_layer_repaint(layer_);
}

int SpectrumTrace::bin_at(double view_x) const {
    const int n = history_->bins();
    // Clamping keeps a drag past either end on the first or last bin; an empty history gives 0.
    // With an offset of -512, x = -11.3 becomes floor(500.7) = bin 500.
    return std::clamp(int(std::floor(view_x - x_offset())), 0, std::max(n - 1, 0));
}

double SpectrumTrace::pixels_to_bins(double pixels) const {
    const QCPAxisRect* view = plot_->view_rect();
    // The reach in bins shrinks with zoom: 6 pixels of a view 500 wide are 12 bins when it spans
    // 1000 bins, but 0.6 when it spans 50.
    return view->width() > 0 ? pixels * plot_->xAxis->range().size() / view->width() : 0;
}

std::optional<int> SpectrumTrace::place_marker(double view_x) {
    if (!shown() || newest_.empty()) return std::nullopt;
    const int radius = int(std::floor(pixels_to_bins(reach_pixels)));
    const auto peak = snap_to_peak(newest_, bin_at(view_x), radius);
    if (!peak) return std::nullopt;
    // Empty when all four are placed; the caller then has nothing to drag.
    const auto slot = markers_.add(*peak);
    marker_bins_ = history_->bins();
    update_markers(true);
    repaint();
    return slot;
}

void SpectrumTrace::peak_search() {
    if (!shown() || newest_.empty()) return;
    const QCPRange r = plot_->xAxis->range();
    // Only bins whose centre is in view count. With an offset of -512 and a lower edge of -10.2
    // this is ceil(501.3) = 502, centred at -9.5; bin 501, centred at -10.5, is left out.
    const int first = int(std::ceil(r.lower - x_offset() - 0.5));
    const int last = int(std::floor(r.upper - x_offset() - 0.5));
    const auto peak = strongest_bin(newest_, first, last, first);
    if (!peak) return;
    // Repeated searches move marker 1 instead of using up the other slots.
    if (markers_.placed(0))
        markers_.move(0, *peak);
    else
        markers_.add(*peak);  // the lowest free slot is marker 1
    marker_bins_ = history_->bins();
    update_markers(true);
    repaint();
}

void SpectrumTrace::mouse_pressed(QMouseEvent* event) {
    if (!shown() || event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const double x = plot_->xAxis->pixelToCoord(pos.x());
    if (panel_->rect().contains(pos)) {
        // An existing marker within reach wins over placing a new one. Either way the press leaves
        // a slot in dragged_, so a fresh marker can be dragged without letting go.
        const auto near = markers_.nearest(x - x_offset(), pixels_to_bins(reach_pixels));
        dragged_ = near ? near : place_marker(x);
    } else if (event->modifiers() & Qt::ControlModifier &&
               plot_->view_rect()->rect().contains(pos)) {
        place_marker(x);
    }
}

void SpectrumTrace::mouse_moved(QMouseEvent* event) {
    // The button is checked as well, so a drag whose release never arrived does not go on with the
    // button up.
    if (!dragged_ || !(event->buttons() & Qt::LeftButton)) return;
    const int bin = bin_at(plot_->xAxis->pixelToCoord(event->position().x()));
    // Many moves stay within one bin when zoomed in; those cost no table update or repaint.
    if (bin == markers_.bin(*dragged_)) return;
    markers_.move(*dragged_, bin);
    update_markers(true);
    repaint();
}

void SpectrumTrace::mouse_released(QMouseEvent*) {
    dragged_.reset();
}

void SpectrumTrace::context_menu(const QPoint& pos) {
    if (!shown() || !panel_->rect().contains(pos)) return;
    const double x = plot_->xAxis->pixelToCoord(pos.x());
    // A right-click within reach of a marker removes it and opens no menu.
    if (const auto near = markers_.nearest(x - x_offset(), pixels_to_bins(reach_pixels))) {
        markers_.remove(*near);
        update_markers(true);
        repaint();
        return;
    }
    menu_->popup(plot_->mapToGlobal(pos));
}
