/*
 * Reduces a height ring to mesh resolution in two maximum passes: take() pools columns into
 * pooled_, still in physical row order, and heights() pools those rows in logical order when they
 * are stale. set_mesh() does no pooling, so new columns reach pooled_ only through the next
 * take(), which has to come before heights() is read. take() also clears the ring's dirty marks,
 * so each change is handed over once.
 */
#include "views/mesh_pool.h"

#include <algorithm>
#include <limits>

#include "views/height_ring.h"

namespace {
// In the pooled copy a hole is the lowest value, so a plain maximum skips it.
constexpr float none = -std::numeric_limits<float>::infinity();
}  // namespace

void MeshPool::set_mesh(const std::vector<int>& rows, const std::vector<int>& columns) {
    if (columns != columns_) columns_changed_ = true;
    if (rows != rows_ || columns_changed_) heights_stale_ = true;
    rows_ = rows;
    columns_ = columns;
}

void MeshPool::take(HeightRing& ring) {
    const bool reshape = ring.depth() != depth_ || ring.bins() != bins_;
    if (reshape || columns_changed_ || ring.all_dirty()) {
        depth_ = ring.depth();
        bins_ = ring.bins();
        pooled_.assign(size_t(depth_) * columns_.size(), none);
        if (!ring.empty())
            for (int p = 0; p < depth_; ++p) pool_row(ring, p);
        columns_changed_ = false;
        heights_stale_ = true;
    } else {
        for (int p : ring.dirty_rows()) pool_row(ring, p);
        if (!ring.dirty_rows().empty()) heights_stale_ = true;
    }
    // A moved head gives every logical row another physical one, so the row blocks change even
    // where pooled_ did not.
    if (ring.head() != head_) heights_stale_ = true;
    head_ = ring.head();
    ring.mark_uploaded();
}

void MeshPool::pool_row(const HeightRing& ring, int p) {
    const float* in = ring.physical_row(p);
    float* out = &pooled_[size_t(p) * columns_.size()];
    const size_t m = columns_.size();
    for (size_t j = 0; j < m; ++j) {
        const int first = std::min(columns_[j], bins_);
        // With columns 0, 4, 8 and bins_ 6 the vertices take columns 0 to 3, 4 to 5 and none: both
        // ends of the last block clamp to 6.
        const int last = j + 1 < m ? std::min(columns_[j + 1], bins_) : std::min(first + 1, bins_);
        float best = none;
        for (int c = first; c < last; ++c) {
            const float v = in[c] == HeightRing::hole ? none : in[c];
            best = std::max(best, v);
        }
        out[j] = best;
    }
}

void MeshPool::pool_rows() {
    const size_t m = columns_.size();
    heights_.assign(rows_.size() * m, none);
    holes_ = false;
    if (depth_ == 0 || m == 0) return;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int first = std::min(rows_[i], depth_);
        const int last =
            i + 1 < rows_.size() ? std::min(rows_[i + 1], depth_) : std::min(first + 1, depth_);
        float* out = &heights_[i * m];
        for (int r = first; r < last; ++r) {
            // With depth_ 5 and head_ 3, logical rows 0, 1, 2 are physical rows 3, 4, 0.
            int p = head_ + r;
            if (p >= depth_) p -= depth_;
            const float* in = &pooled_[size_t(p) * m];
            for (size_t j = 0; j < m; ++j) out[j] = std::max(out[j], in[j]);
        }
    }
    // Only after the last maximum: hole is a huge positive number and would win over real heights.
    for (float& h : heights_)
        if (h == none) {
            h = HeightRing::hole;
            holes_ = true;
        }
}

const std::vector<float>& MeshPool::heights() {
    if (heights_stale_) {
        pool_rows();
        heights_stale_ = false;
    }
    return heights_;
}

// holes_ is set by the row pass, so heights() has to run first.
bool MeshPool::has_holes() {
    heights();
    return holes_;
}
