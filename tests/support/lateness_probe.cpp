// SPDX-License-Identifier: GPL-3.0-or-later
#include "lateness_probe.h"

#include <cstdio>

namespace {
// Nanoseconds this thread has spent runnable but waiting for a CPU
// (the second field of /proc/thread-self/schedstat), 0 when unknown.
qint64 run_queue_wait_ns() {
    std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f) return 0;
    unsigned long long on_cpu = 0, waiting = 0;
    const int got = std::fscanf(f, "%llu %llu", &on_cpu, &waiting);
    std::fclose(f);
    // With 0 at every reading the difference in tick() is 0, and both worst figures then agree.
    return got == 2 ? qint64(waiting) : 0;
}
}  // namespace

LatenessProbe::LatenessProbe(int interval_ms) : interval_ns_(qint64(interval_ms) * 1000000) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &LatenessProbe::tick);
    clock_.start();
    timer_.start(interval_ms);
}

void LatenessProbe::restart() {
    // Makes the next tick a mere baseline, so a block before the restart is not measured.
    last_ns_ = -1;
    worst_ns_ = worst_wall_ns_ = 0;
    ticks_ = 0;
}

void LatenessProbe::tick() {
    const qint64 now = clock_.nsecsElapsed();
    const qint64 wait = run_queue_wait_ns();
    if (last_ns_ >= 0) {
        const qint64 late = now - last_ns_ - interval_ns_;
        worst_wall_ns_ = std::max(worst_wall_ns_, late);
        // At a 5 ms interval, ticks 12 ms apart are 7 ms late; if 3 ms of that went on waiting for
        // a CPU, this figure gets 4 ms and the wall figure 7 ms.
        worst_ns_ = std::max(worst_ns_, late - (wait - last_wait_ns_));
    }
    last_ns_ = now;
    last_wait_ns_ = wait;
    ++ticks_;
}
