// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QPointer>

class MoveRateLimiter;
class QCPItemStraightLine;
class WaterfallBuffer;
class WaterfallPlot;
struct ViewerParameters;

// The cross-hair over the 2D plot and the frequency, time and amplitude readout
// in its title. The parameters and history must outlive this object; they may
// be reassigned in place.
class CursorReadout : public QObject {
    Q_OBJECT
  public:
    CursorReadout(WaterfallPlot* plot, const ViewerParameters* params,
                  const WaterfallBuffer* history, QObject* parent = nullptr);
    ~CursorReadout() override;

    // On: two white lines at 0 and mouse moves (at most 60 a second) feed
    // mouse_moved. Off: no more moves, lines removed, title cleared.
    void set_enabled(bool on);
    bool enabled() const { return limiter_ != nullptr; }

    // The plot was set up anew, which cleared its items: while enabled, the
    // lines come back (at 0, until the mouse moves).
    void plot_set_up();

    // A mouse position in widget pixels, as delivered by the rate limiter.
    void mouse_moved(QPointF widget_pos);

    // The lines, while they exist (clearing the plot's items removes them).
    QCPItemStraightLine* vertical_line() const { return v_line_; }
    QCPItemStraightLine* horizontal_line() const { return h_line_; }

  private:
    void add_lines();
    void remove_lines();

    WaterfallPlot* plot_;
    const ViewerParameters* params_;
    const WaterfallBuffer* history_;
    MoveRateLimiter* limiter_ = nullptr;
    QMetaObject::Connection mouse_connection_;
    QPointer<QCPItemStraightLine> v_line_;
    QPointer<QCPItemStraightLine> h_line_;
};
