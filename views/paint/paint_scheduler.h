// SPDX-License-Identifier: GPL-3.0-or-later
// views/paint/: what both pages share for painting. When a page repaints
// (this scheduler and its pacer), the area layers and composites the 2D page
// paints through, the rate limits of mouse-driven updates, and PlotInternals,
// all the page takes from the plot library's internals.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

#include "views/paint/paint_pacer.h"

// Runs a view's paint function when a PaintPacer says so: requests are merged,
// paints follow at most at the display's rate and never more often than
// their own cost allows. The paint function is expected to paint at once
// (QWidget::repaint, not update), so that its cost is measured.
class PaintScheduler : public QObject {
    Q_OBJECT
  public:
    explicit PaintScheduler(std::function<void()> paint, QObject* parent = nullptr);

    void request();
    // A row was taken and is to be drawn: while rows keep coming, paints
    // begin right after one (see PaintPacer).
    void request_after_row();
    // Paints now if a paint is pending.
    void flush();
    // Said by the paint function: the paint goes on after it returns (drawn
    // in slices between events) until paint_finished(), told how long the
    // slices held the thread in all; requests wait for it.
    void paint_continues() { continues_ = true; }
    void paint_finished(double busy_ms = -1);
    bool painting() const { return painting_; }

    // The display's frame time, from its refresh rate (60 Hz when unknown).
    static double display_frame_ms();

  private:
    void fire();
    void paint();
    void arm();
    // Starts the timer for the pending paint, earlier than it is set for if need be.
    void rearm();
    double now() const;

    std::function<void()> paint_;
    PaintPacer pacer_;
    QElapsedTimer clock_;
    QTimer timer_;
    bool painting_ = false;
    bool continues_ = false;
};
