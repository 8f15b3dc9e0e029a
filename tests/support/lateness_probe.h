// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Measures how late the event loop delivers a short precise timer: the
// longest time the loop was held by the program. Time the thread spent
// waiting for a CPU (the machine busy with other processes) is not counted;
// it is read from the kernel's scheduler statistics and reported apart.
class LatenessProbe : public QObject {
    Q_OBJECT
  public:
    explicit LatenessProbe(int interval_ms = 5);

    // Worst lateness seen so far in milliseconds, without and with the time
    // spent waiting for a CPU.
    double worst_ms() const { return worst_ns_ / 1e6; }
    double worst_wall_ms() const { return worst_wall_ns_ / 1e6; }
    int ticks() const { return ticks_; }
    // Starts a new measurement (after a set-up step that may block on purpose).
    void restart();

  private:
    void tick();

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 interval_ns_;
    qint64 last_ns_ = -1;
    qint64 last_wait_ns_ = 0;
    qint64 worst_ns_ = 0;
    qint64 worst_wall_ns_ = 0;
    int ticks_ = 0;
};
