// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "history/ring_follower.h"

class WaterfallBuffer;

// The surface's heights at mesh resolution, read from the history itself. A
// decimated vertex stands for the block of rows and columns up to the next
// vertex and takes the largest value in it, so a narrow peak or a one-row
// event is drawn in every frame while it is in the history. Columns are
// pooled once per history row, as rows arrive (in the ring's physical
// order); rows are pooled per frame, in logical order, from those.
class MeshPool {
  public:
    // What the surface draws for a vertex without any value.
    static constexpr float hole = 3.0e38f;
    // A level as a height: hole for what a float cannot hold or what is not
    // finite, far beyond any level yet finite, so a shader can test for it.
    static float height(double level);

    // Mesh rows and columns as logical sample positions (sample_positions):
    // vertex i stands for positions [at[i], at[i + 1]), the last for itself.
    void set_mesh(const std::vector<int>& rows, const std::vector<int>& columns);

    // Pools what changed in the history since the last call: only the new
    // rows after pushes, everything after a new or rewritten history or a new
    // mesh. Throws std::bad_alloc when the pooled rows of a history of a new
    // size cannot be had; the pool is then empty.
    void take(const WaterfallBuffer& h);
    // Lets go of everything (no history to show).
    void clear();

    // True when heights() will differ from what it gave last.
    bool changed() const { return heights_stale_; }
    // rows x columns heights, newest row first; hole where a block holds no value.
    const std::vector<float>& heights();
    bool has_holes();

  private:
    void pool_row(const WaterfallBuffer& h, int physical);
    void pool_rows();

    std::vector<int> rows_, columns_;
    RingFollower follower_;
    int depth_ = 0, bins_ = 0, head_ = 0;
    bool columns_changed_ = true;
    std::vector<float> pooled_;  // depth x columns, holes as -inf
    std::vector<float> heights_;
    bool heights_stale_ = true;
    bool holes_ = false;
};
