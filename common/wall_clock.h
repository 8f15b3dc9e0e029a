// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>

// The system clock in milliseconds since 1970 (UTC): when a row was taken.
// The clock may be stepped by the user or by time synchronisation, so these
// times are for people to read, never for measuring intervals.
inline std::int64_t wall_clock_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
