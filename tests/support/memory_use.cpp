#include "memory_use.h"

#include <malloc.h>
#include <unistd.h>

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
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / mb;
}

double heap_in_use_mb() {
#ifdef LUMARIS_ASAN
    return double(__sanitizer_get_current_allocated_bytes()) / mb;
#else
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / mb;
#endif
}
