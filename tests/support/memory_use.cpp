#include "memory_use.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMARIS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LUMARIS_ASAN 1
#endif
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
