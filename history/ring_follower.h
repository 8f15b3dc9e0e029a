// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

class WaterfallBuffer;

// For a view that keeps its own copy of the history (a coloured ring image, a
// height texture): tells it, each time it is handed the history, whether only
// the newest rows are new or everything must be taken again (a new or
// rewritten history, another size, or more pushes than rows).
class RingFollower {
  public:
    static constexpr int everything = -1;

    // How many of the newest rows (logical 0 ... n-1) are new since the last
    // call, or `everything`. Remembers the history's state for the next call.
    int new_rows(const WaterfallBuffer& history);

    // Forget what was seen: the next call answers `everything`.
    void reset() { seen_ = false; }

  private:
    bool seen_ = false;
    int depth_ = 0;
    int bins_ = 0;
    std::uint64_t pushes_ = 0;
    std::uint64_t generation_ = 0;
};
