// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QTimer>

#include "views/paint/rate_gate.h"

// Passes positions (of the mouse, or of any update where only the latest
// counts) on at most rate times per second, each time the latest one; the
// last one is always passed once they stop coming.
class MoveRateLimiter : public QObject {
    Q_OBJECT
  public:
    explicit MoveRateLimiter(int rate_per_second, QObject* parent = nullptr);

    void moved(QPointF pos);

  signals:
    void delivered(QPointF pos);

  private:
    void timer_fired();

    RateGate gate_;
    QElapsedTimer clock_;
    QTimer timer_;
    QPointF latest_;
};
