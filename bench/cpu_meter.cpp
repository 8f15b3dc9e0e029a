// SPDX-License-Identifier: GPL-3.0-or-later
#include "cpu_meter.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cmath>
#include <ctime>
#include <limits>

namespace {
// Turns text under /proc and the kernel's clocks into milliseconds and megabytes. Process and
// machine CPU times are counted there in clock ticks, so they pass through one conversion factor,
// looked up once and kept; at 100 ticks per second it is 10 ms. The CPU figures are running
// totals, so the cost of a stretch of work is the difference of two readings. A file that cannot
// be opened reads as empty, which becomes NaN in the process and memory figures.
double tick_ms() {
    static const double ms = 1000.0 / double(sysconf(_SC_CLK_TCK));
    return ms;
}

QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fields of /proc/<pid>/stat after the command name, which may hold spaces;
// fields[0] is field 3 (state).
QList<QByteArray> stat_fields(const QString& pid) {
    const QByteArray s = read_file("/proc/" + pid + "/stat");
    // The last parenthesis is the one that counts, because the name may contain some itself;
    // adding 2 steps over it and the following space.
    const qsizetype close = s.lastIndexOf(')');
    if (close < 0) return {};
    return s.mid(close + 2).simplified().split(' ');
}

// The key includes its colon and the unit is dropped: "VmRSS: 5120 kB" gives 5120.
double status_kb(const char* key) {
    for (const QByteArray& line : read_file("/proc/self/status").split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).simplified().split(' ')[0].toDouble();
    return std::numeric_limits<double>::quiet_NaN();
}
}  // namespace

namespace cpu_meter {

double self_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double process_ms(std::int64_t pid) {
    const auto f = stat_fields(QString::number(pid));
    if (f.size() < 13) return std::numeric_limits<double>::quiet_NaN();
    return (f[11].toDouble() + f[12].toDouble()) * tick_ms();  // utime, stime
}

double machine_ms() {
    const QByteArray s = read_file("/proc/stat");
    const QList<QByteArray> f = s.left(s.indexOf('\n')).simplified().split(' ');
    // cpu user nice system idle iowait irq softirq steal
    double busy = 0;
    // Columns 4 and 5 are idle and iowait. An unreadable file leaves the sum at 0, not NaN.
    for (int i : {1, 2, 3, 6, 7, 8})
        if (i < f.size()) busy += f[i].toDouble();
    return busy * tick_ms();
}

double resident_mb() {
    return status_kb("VmRSS:") / 1024.0;
}
double peak_resident_mb() {
    return status_kb("VmHWM:") / 1024.0;
}

double since_process_start_ms() {
    const auto f = stat_fields(QStringLiteral("self"));
    if (f.size() < 20) return std::numeric_limits<double>::quiet_NaN();
    const double start = f[19].toDouble() * tick_ms();  // field 22, since boot
    // The start time counts from boot, suspended time included, so the clock has to do the same.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6 - start;
}

std::int64_t find_x_server(const QString& display) {
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number) continue;
        // Arguments are separated by NUL bytes. A process that ended after the listing reads as
        // empty and fails the name test.
        const QList<QByteArray> args = read_file("/proc/" + pid + "/cmdline").split('\0');
        if (args.isEmpty() || !args[0].endsWith("Xvfb")) continue;
        for (const QByteArray& a : args)
            if (a == display.toUtf8()) return id;
    }
    return -1;
}

void reset_peak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

}  // namespace cpu_meter
