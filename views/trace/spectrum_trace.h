// SPDX-License-Identifier: GPL-3.0-or-later
// views/trace/: the spectrum trace under the 2D page. This panel, its
// plottable, envelope and holds, statistics, peak search, and the markers with
// their table.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <optional>
#include <vector>

#include "views/trace/trace_markers.h"
#include "views/trace/trace_plottable.h"
#include "views/trace/trace_statistics.h"

class AreaLayer;
class QAction;
class QActionGroup;
class QCPAxisRect;
class MarkerTable;
class MoveRateLimiter;
class QCPMarginGroup;
class QMenu;
class QMouseEvent;
class WaterfallBuffer;
class WaterfallPlot;
struct ViewerParameters;

// The spectrum trace: a panel above the waterfall, inside the same plot, about
// a quarter of its height, whose frequency axis is the waterfall's (same
// range, same left and right edge, so a bin lies over its column to the
// pixel). It shows the newest row as drawn and, switched from its context
// menu, the max hold, min hold and exponential average of the rows pushed
// since the last reset, plus up to four markers: a click on the panel (or
// Ctrl+click in the waterfall) places one on the strongest bin within a few
// pixels, a drag moves it along the trace, a right-click on it removes it.
// Their readout is a table in a row of its own above the panel, so it never
// covers the trace; while rows stream in its levels change at most ten times a
// second.
//
// Nothing of it exists in the plot while it is hidden, and hiding it
// restores the plot's layout as it was. The parameters and history must
// outlive this object; they may be reassigned in place.
class SpectrumTrace : public QObject {
    Q_OBJECT
  public:
    SpectrumTrace(WaterfallPlot* plot, const ViewerParameters* params,
                  const WaterfallBuffer* history, QObject* parent = nullptr);
    ~SpectrumTrace() override;

    // Showing starts the holds over from the newest row.
    void set_shown(bool on);
    bool shown() const { return panel_ != nullptr; }

    // The history's newest row was just pushed: holds and average take it.
    // O(N), nothing allocated; nothing while hidden.
    void row_pushed();
    // The waterfall was redrawn: the trace shows its newest row and the holds.
    void redraw();
    // Holds and average start over from the newest row.
    void reset_holds();
    // The plot shows frequencies otherwise (a centre set or cleared): the
    // marker table follows.
    void frequencies_changed();
    // The history was replaced (new parameters or a load). reset: the holds
    // start over too. Markers go when N changed.
    void history_replaced(bool reset);

    // A marker on the strongest bin within a few pixels of view x (bins from
    // the centre); its slot, or nothing when four are placed or no bin there
    // has a value.
    std::optional<int> place_marker(double view_x);
    // Marker 1 onto the strongest bin in view.
    void peak_search();
    const TraceMarkers& markers() const { return markers_; }
    MarkerReading reading(int slot) const;
    QStringList marker_texts() const;

    QCPAxisRect* panel() const { return panel_; }
    TracePlottable* plottable() const { return plottable_; }
    const TraceStatistics& statistics() const { return stats_; }
    QMenu* menu() const { return menu_; }
    // The newest row as last drawn.
    const std::vector<double>& newest() const { return newest_; }

    // The context menu's entries.
    QAction* max_hold_action = nullptr;
    QAction* min_hold_action = nullptr;
    QAction* average_action = nullptr;
    QActionGroup* time_constant_group = nullptr;
    QAction* reset_holds_action = nullptr;
    QAction* peak_search_action = nullptr;
    QAction* clear_markers_action = nullptr;

  private:
    void build_menu();
    void build_panel();
    void remove_panel();
    void take_newest();
    void update_traces();
    // Marker edits show at once; new levels reach the table at most ten
    // times a second (faster is unreadable), the last ones always.
    void update_markers(bool at_once);
    void show_marker_table(const QStringList& texts);
    void fit_levels();
    void repaint();
    double x_offset() const;
    int bin_at(double view_x) const;
    double pixels_to_bins(double pixels) const;
    void mouse_pressed(QMouseEvent* event);
    void mouse_moved(QMouseEvent* event);
    void mouse_released(QMouseEvent* event);
    void context_menu(const QPoint& pos);

    QPointer<WaterfallPlot> plot_;
    const ViewerParameters* params_;
    const WaterfallBuffer* history_;
    TraceStatistics stats_;
    TraceMarkers markers_;
    std::vector<double> newest_;
    int marker_bins_ = -1;  // N the markers were placed for

    QPointer<QCPAxisRect> panel_;
    QPointer<MarkerTable> table_;  // marker readout, a row above the panel
    MoveRateLimiter* table_limiter_ = nullptr;
    TracePlottable* plottable_ = nullptr;
    AreaLayer* layer_ = nullptr;
    QCPMarginGroup* edges_ = nullptr;
    QList<double> saved_row_stretch_;
    QMenu* menu_ = nullptr;
    std::optional<int> dragged_;
};
