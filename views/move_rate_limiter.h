#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QTimer>

#include "views/rate_gate.h"

// Passes mouse positions on at most rate times per second, each time the
// latest one; the last position is always passed once the mouse stops.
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
