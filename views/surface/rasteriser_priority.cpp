// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/surface/rasteriser_priority.h"

#ifdef __linux__
#include <dirent.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>
#endif

// Goes through the process's own thread list in /proc and sets nice 10 on each thread whose name
// starts with "llvmpipe-". Only threads that exist at the time of the call are reached; those
// whose name cannot be read are passed over.
int lower_rasteriser_priority() {
    int lowered = 0;
#ifdef __linux__
    // The driver names its threads "llvmpipe-0", "llvmpipe-1", ...
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 0;
    while (const dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        if (!std::getline(comm, name) || name.rfind("llvmpipe-", 0) != 0) continue;
        const auto tid = id_t(std::strtol(e->d_name, nullptr, 10));
        // On Linux a thread id given here changes that thread alone, not the whole process. A
        // refused change is not counted.
        if (setpriority(PRIO_PROCESS, tid, 10) == 0) ++lowered;
    }
    closedir(tasks);
#endif
    return lowered;
}
