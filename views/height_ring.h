#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "history/ring_follower.h"

class WaterfallBuffer;

// A float copy of the history in the buffer's own ring order (physical rows),
// kept for the surface's height texture. It follows the history through
// pushes() and generation(), so that after a push only the new rows are
// copied and marked for upload; a new or rewritten history, or more pushes
// than rows, marks everything. Levels that a float cannot hold or that are not
// finite become `hole`, which the surface does not draw.
class HeightRing {
  public:
    static constexpr float hole = 3.0e38f;
    static float texel(double level);

    void clear();
    // Throws std::bad_alloc when a history of a new size cannot be copied; the
    // ring is then empty.
    void sync(const WaterfallBuffer& h);

    int depth() const { return depth_; }
    int bins() const { return bins_; }
    int head() const { return head_; }
    bool empty() const { return depth_ == 0 || bins_ == 0; }
    const float* physical_row(int p) const { return &texels_[std::size_t(p) * std::size_t(bins_)]; }
    // Whether any cell is a hole; a surface without holes can skip the test.
    bool has_holes() const { return holes_ > 0; }

    // What changed since mark_uploaded(): everything, or these physical rows.
    bool all_dirty() const { return all_dirty_; }
    const std::vector<int>& dirty_rows() const { return dirty_rows_; }
    void mark_uploaded();
    void mark_all_dirty() { all_dirty_ = true; }

    // Largest texel of columns [first, first + count) of physical row p, the
    // reduction used when one texel stands for several columns; hole when all are.
    float pooled(int p, int first, int count) const;

  private:
    void copy_row(const WaterfallBuffer& h, int physical);

    int depth_ = 0;
    int bins_ = 0;
    int head_ = 0;
    RingFollower follower_;
    std::vector<float> texels_;
    std::vector<int> row_holes_;  // holes per physical row
    std::int64_t holes_ = 0;
    bool all_dirty_ = true;
    std::vector<int> dirty_rows_;
};
