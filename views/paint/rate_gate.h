// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// When to pass on a stream of events so that at most one passes per interval,
// the last one is never lost, and a quiet stream passes its first event at once.
// Times are in milliseconds from any fixed origin. MoveRateLimiter drives it
// with a clock and a timer; tests drive it with made-up times.
class RateGate {
  public:
    explicit RateGate(std::int64_t interval_ms) : interval_(interval_ms) {}

    // An event arrived at now: true if it is to be passed on now. Otherwise it
    // is held (replacing any held event) until due().
    bool arrive(std::int64_t now);

    // The timer fired at now: true if the held event is to be passed on now.
    bool fire(std::int64_t now);

    bool holding() const { return holding_; }
    // When the held event becomes due.
    std::int64_t due() const { return last_ + interval_; }
    std::int64_t interval() const { return interval_; }

  private:
    std::int64_t interval_;
    std::int64_t last_ = 0;
    bool passed_any_ = false;
    bool holding_ = false;
};
