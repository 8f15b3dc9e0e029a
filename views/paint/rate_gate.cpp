// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/paint/rate_gate.h"

bool RateGate::arrive(std::int64_t now) {
    // While an event is held, a new one never passes here, even after the interval; only fire()
    // lets the held one go.
    if (!holding_ && (!passed_any_ || now - last_ >= interval_)) {
        last_ = now;
        passed_any_ = true;
        return true;
    }
    holding_ = true;
    return false;
}

bool RateGate::fire(std::int64_t now) {
    if (!holding_ || now - last_ < interval_) return false;
    holding_ = false;
    last_ = now;
    return true;
}
