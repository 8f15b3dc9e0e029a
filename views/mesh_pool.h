#pragma once

#include <vector>

class HeightRing;

// The surface's heights at mesh resolution. A decimated vertex stands for
// the block of rows and columns up to the next vertex and takes the largest
// value in it, so a narrow peak or a one-row event is drawn in every frame
// while it is in the history. Columns are pooled once per history row, as
// rows arrive (in the ring's physical order); rows are pooled per frame, in
// logical order, from those.
class MeshPool {
  public:
    // Mesh rows and columns as logical sample positions (sample_positions):
    // vertex i stands for positions [at[i], at[i + 1]), the last for itself.
    void set_mesh(const std::vector<int>& rows, const std::vector<int>& columns);

    // Takes what changed in ring since it was last taken (and marks it taken).
    void take(HeightRing& ring);

    // rows x columns heights, newest row first; HeightRing::hole where a
    // block holds no value.
    const std::vector<float>& heights();
    bool has_holes();

    int rows() const { return int(rows_.size()); }
    int columns() const { return int(columns_.size()); }

  private:
    void pool_row(const HeightRing& ring, int physical);
    void pool_rows();

    std::vector<int> rows_, columns_;
    int depth_ = 0, bins_ = 0, head_ = 0;
    bool columns_changed_ = true;
    std::vector<float> pooled_;  // depth x columns, holes as -inf
    std::vector<float> heights_;
    bool heights_stale_ = true;
    bool holes_ = false;
};
