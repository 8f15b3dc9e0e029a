// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/paint/paint_scheduler.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

PaintScheduler::PaintScheduler(std::function<void()> paint, QObject* parent)
    : QObject(parent), paint_(std::move(paint)), pacer_(display_frame_ms()) {
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PaintScheduler::fire);
}

double PaintScheduler::display_frame_ms() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double hz = screen ? screen->refreshRate() : 0.0;
    return hz >= 20 && hz <= 500 ? 1000.0 / hz : 1000.0 / 60;
}

double PaintScheduler::now() const {
    return double(clock_.nsecsElapsed()) / 1e6;
}

void PaintScheduler::request() {
    pacer_.request();
    if (!painting_) arm();
}

void PaintScheduler::request_after_row() {
    pacer_.row_arrived(now());
    if (!painting_) rearm();
}

void PaintScheduler::rearm() {
    if (!pacer_.pending()) return;
    const double t = now();
    const int wait = std::max(0, int(std::ceil(pacer_.due(t) - t)));
    if (timer_.isActive() && timer_.remainingTime() <= wait) return;
    // A paint due now runs once the handler that took the row has returned.
    timer_.start(wait);
}

void PaintScheduler::arm() {
    if (timer_.isActive() || !pacer_.pending()) return;
    const double t = now();
    timer_.start(int(std::ceil(pacer_.due(t) - t)));
}

void PaintScheduler::flush() {
    if (!pacer_.pending() || painting_) return;
    timer_.stop();
    paint();
}

void PaintScheduler::fire() {
    if (!pacer_.pending()) return;
    // Set for a row that has not come (PaintPacer): the time may have moved on.
    const double t = now();
    const double due = pacer_.due(t);
    if (due > t + 0.5) {
        timer_.start(int(std::ceil(due - t)));
        return;
    }
    paint();
}

void PaintScheduler::paint() {
    painting_ = true;
    continues_ = false;
    pacer_.begin(now());
    paint_();
    if (!continues_) paint_finished();
}

void PaintScheduler::paint_finished(double busy_ms) {
    if (!painting_) return;
    // A paint in slices costs the time its slices held the thread: the
    // pacing leaves the ticks their time after it as after any paint.
    pacer_.end(now(), busy_ms);
    painting_ = false;
    continues_ = false;
    arm();  // asked again while painting
}
