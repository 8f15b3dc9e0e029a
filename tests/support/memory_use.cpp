// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory_use.h"

#include <malloc.h>
#include <unistd.h>
#include <QFile>

#include <cstdio>

#include "sanitizer.h"
#ifdef LUMARIS_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {
constexpr double mb = 1024.0 * 1024.0;
}

double resident_mb() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    // The kernel counts in pages: 25600 resident pages of 4096 bytes make 100 MB.
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / mb;
}

double heap_in_use_mb() {
#ifdef LUMARIS_ASAN
    return double(__sanitizer_get_current_allocated_bytes()) / mb;
#else
    const struct mallinfo2 info = mallinfo2();
    // glibc counts large blocks mapped on their own in hblkhd, apart from uordblks, so both are
    // needed.
    return double(info.uordblks + info.hblkhd) / mb;
#endif
}

double peak_resident_mb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // Files in /proc report a size of 0, so the text is read whole before splitting. The value is
    // in kB: 204800 kB gives 200 MB.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
    return 0;
}

void reset_peak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 sets the kernel's peak back to the current resident size; if the file cannot be
    // opened, the old peak stays.
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}
