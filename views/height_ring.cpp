#include "views/height_ring.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/history_allocation.h"
#include "history/waterfall_buffer.h"

float HeightRing::texel(double level) {
    // Far beyond any level, yet finite, so shaders can test for it without
    // relying on NaN comparisons.
    if (!(std::fabs(level) < 1e37)) return hole;
    return float(level);
}

void HeightRing::clear() {
    depth_ = bins_ = head_ = 0;
    follower_.reset();
    texels_.clear();
    row_holes_.clear();
    holes_ = 0;
    all_dirty_ = true;
    dirty_rows_.clear();
}

void HeightRing::copy_row(const WaterfallBuffer& h, int physical) {
    const auto src = h.physical_row(physical);
    float* dst = &texels_[size_t(physical) * size_t(bins_)];
    int holes = 0;
    for (int c = 0; c < bins_; ++c) {
        dst[c] = texel(src[size_t(c)]);
        holes += dst[c] == hole;
    }
    holes_ += holes - row_holes_[size_t(physical)];
    row_holes_[size_t(physical)] = holes;
}

void HeightRing::sync(const WaterfallBuffer& h) {
    const int added = follower_.new_rows(h);
    // Rows waiting for upload plus the new ones may cover the whole ring: then
    // one upload of everything is cheaper than row by row.
    if (added == RingFollower::everything ||
        dirty_rows_.size() + size_t(added) >= size_t(h.depth())) {
        const size_t cells = size_t(h.depth()) * size_t(h.bins());
        if (cells > texels_.capacity() || cells < texels_.capacity() / 2) {
            // Heights of a history of another size go before new ones are
            // taken; after a failure the ring is empty and the next sync retries.
            texels_ = std::vector<float>();
            try {
                history_allocation::check(cells * sizeof(float));
                texels_.reserve(cells);
            } catch (const std::bad_alloc&) {
                clear();
                throw;
            }
        }
        texels_.resize(cells);
        depth_ = h.depth();
        bins_ = h.bins();
        row_holes_.assign(size_t(depth_), 0);
        holes_ = 0;
        for (int p = 0; p < depth_; ++p) copy_row(h, p);
        all_dirty_ = true;
        dirty_rows_.clear();
    } else {
        for (int r = 0; r < added; ++r) {
            const int p = h.physical(r);
            copy_row(h, p);
            if (!all_dirty_) dirty_rows_.push_back(p);
        }
    }
    head_ = h.head();
}

void HeightRing::mark_uploaded() {
    all_dirty_ = false;
    dirty_rows_.clear();
}

float HeightRing::pooled(int p, int first, int count) const {
    const float* row = physical_row(p);
    float best = hole;
    const int last = std::min(first + count, bins_);
    for (int c = first; c < last; ++c) {
        const float v = row[c];
        if (v == hole) continue;
        if (best == hole || v > best) best = v;
    }
    return best;
}
