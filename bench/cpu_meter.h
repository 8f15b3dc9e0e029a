// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

// CPU time read from the kernel, for the end-to-end benchmark: this process
// (all its threads), another process by id, and the whole machine (every
// process, the X server included). All in milliseconds.
namespace cpu_meter {

double self_ms();
// utime + stime of process pid; NaN when it cannot be read.
double process_ms(std::int64_t pid);
// Busy time of all CPUs together (everything but idle and I/O wait).
double machine_ms();
// Resident memory now and at its peak, in MB.
double resident_mb();
double peak_resident_mb();
// Starts the peak over from the memory resident now.
void reset_peak();
// Time since this process was started, from the kernel's record (10 ms steps).
double since_process_start_ms();
// The X server serving display (":99"), or -1.
std::int64_t find_x_server(const QString& display);

}  // namespace cpu_meter
