// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/paint/move_rate_limiter.h"

#include <algorithm>

// The interval is rounded up so the rate is never exceeded: 60 per second gives 1059 / 60 = 17 ms.
// A rate below 1 counts as 1.
MoveRateLimiter::MoveRateLimiter(int rate_per_second, QObject* parent)
    : QObject(parent),
      gate_((1000 + std::max(rate_per_second, 1) - 1) / std::max(rate_per_second, 1)) {
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &MoveRateLimiter::timer_fired);
}

void MoveRateLimiter::moved(QPointF pos) {
    latest_ = pos;
    if (gate_.arrive(clock_.elapsed())) {
        emit delivered(pos);
    } else if (!timer_.isActive()) {
        // The clock is read again here and may already have passed due(), hence the floor of 0.
        timer_.start(int(std::max<qint64>(gate_.due() - clock_.elapsed(), 0)));
    }
}

void MoveRateLimiter::timer_fired() {
    const qint64 now = clock_.elapsed();
    if (gate_.fire(now)) {
        emit delivered(latest_);
    } else if (gate_.holding()) {
        // Fired early: wait at least 1 ms, so the retry does not spin.
        timer_.start(int(std::max<qint64>(gate_.due() - now, 1)));
    }
}
