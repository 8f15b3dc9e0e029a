// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ring_follower.h"

#include "history/waterfall_buffer.h"

// Compares the history with the state stored by the last call, and stores the new state before
// answering, so an answer of `everything` is also a fresh starting point.
int RingFollower::new_rows(const WaterfallBuffer& history) {
    const bool same = seen_ && history.generation() == generation_ && history.depth() == depth_ &&
                      history.bins() == bins_ && history.pushes() >= pushes_;
    const std::uint64_t added = same ? history.pushes() - pushes_ : 0;
    seen_ = true;
    depth_ = history.depth();
    bins_ = history.bins();
    pushes_ = history.pushes();
    generation_ = history.generation();
    // At depth 4, three pushes answer 3 and four answer `everything`.
    if (!same || added >= std::uint64_t(depth_)) return everything;
    return int(added);
}
