// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/surface/mesh_pool.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "common/history_allocation.h"
#include "history/waterfall_buffer.h"

namespace {
// In the pooled copy a hole is the lowest value, so a plain maximum skips it.
constexpr float none = -std::numeric_limits<float>::infinity();
}  // namespace

// Written as a negated comparison so that NaN fails it too and becomes a hole, like the
// infinities. The limit lies below the largest float, so the cast stays finite.
float MeshPool::height(double level) {
    if (!(std::fabs(level) < 1e37)) return hole;
    return float(level);
}

// columns_changed_ stays set until take has pooled again. After a change of columns, take must run
// before heights, because pool_rows steps through pooled_ by the new column count.
void MeshPool::set_mesh(const std::vector<int>& rows, const std::vector<int>& columns) {
    if (columns != columns_) columns_changed_ = true;
    if (rows != rows_ || columns_changed_) heights_stale_ = true;
    rows_ = rows;
    columns_ = columns;
}

void MeshPool::clear() {
    follower_.reset();
    depth_ = bins_ = head_ = 0;
    pooled_ = std::vector<float>();  // gives the memory back
    heights_ = std::vector<float>();
    columns_changed_ = true;
    heights_stale_ = true;
}

// Pools the columns of new rows only, or of the whole history when the follower asks for
// everything, all rows are new or the columns changed.
void MeshPool::take(const WaterfallBuffer& h) {
    const int added = follower_.new_rows(h);
    if (added == RingFollower::everything || added >= h.depth() || columns_changed_) {
        // Rows of another history go before new ones are taken.
        pooled_ = std::vector<float>();
        const size_t cells = size_t(h.depth()) * columns_.size();
        try {
            history_allocation::check(cells * sizeof(float));
            pooled_.assign(cells, none);
        } catch (const std::bad_alloc&) {
            // Leaves depth_ at 0, so that heights gives holes throughout after the failure.
            clear();
            throw;
        }
        depth_ = h.depth();
        bins_ = h.bins();
        for (int p = 0; p < depth_; ++p) pool_row(h, p);
        columns_changed_ = false;
        heights_stale_ = true;
    } else {
        // pooled_ keeps the history's physical row order, so a new row overwrites one slot and the
        // others stay where they are.
        for (int r = 0; r < added; ++r) pool_row(h, h.physical(r));
        if (added > 0) heights_stale_ = true;
    }
    if (h.head() != head_) heights_stale_ = true;
    head_ = h.head();
}

// Each vertex takes the maximum from its column up to the next one's; the last covers a single
// bin. Columns 0, 4, 8 over 9 bins give 0-3, 4-7 and 8. A column at or past bins_ has no cells and
// stays none.
void MeshPool::pool_row(const WaterfallBuffer& h, int p) {
    const auto in = h.physical_row(p);
    float* out = &pooled_[size_t(p) * columns_.size()];
    const size_t m = columns_.size();
    for (size_t j = 0; j < m; ++j) {
        const int first = std::min(columns_[j], bins_);
        const int last = j + 1 < m ? std::min(columns_[j + 1], bins_) : std::min(first + 1, bins_);
        float best = none;
        for (int c = first; c < last; ++c) {
            const float v = height(in[size_t(c)]);
            best = std::max(best, v == hole ? none : v);
        }
        out[j] = best;
    }
}

// Applies the same rule down the rows, now over the pooled columns.
void MeshPool::pool_rows() {
    const size_t m = columns_.size();
    if (depth_ == 0 || m == 0) {
        // No rows to show (or none that could be had): every vertex a hole.
        heights_.assign(rows_.size() * m, hole);
        holes_ = !heights_.empty();
        return;
    }
    heights_.assign(rows_.size() * m, none);
    holes_ = false;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int first = std::min(rows_[i], depth_);
        const int last =
            i + 1 < rows_.size() ? std::min(rows_[i + 1], depth_) : std::min(first + 1, depth_);
        float* out = &heights_[i * m];
        for (int r = first; r < last; ++r) {
            // Row r counts from head_ and wraps round: with depth 100 and head 98, row 5 is slot
            // 3.
            int p = head_ + r;
            if (p >= depth_) p -= depth_;
            const float* in = &pooled_[size_t(p) * m];
            for (size_t j = 0; j < m; ++j) out[j] = std::max(out[j], in[j]);
        }
    }
    // Swapped only after all maxima are taken, since none has to lose against real levels until
    // then.
    for (float& h : heights_)
        if (h == none) {
            h = hole;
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

bool MeshPool::has_holes() {
    // Brings holes_ up to date first, as it is set only while pooling rows.
    heights();
    return holes_;
}
