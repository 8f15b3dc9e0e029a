// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/waterfall_buffer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/history_allocation.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Each buffer's contents get a fresh generation so a consumer never mistakes
// a new history for the one it copied before.
std::uint64_t next_generation() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}
void stream_copy(const double* src, size_t n, double* dst) {
#if defined(__SSE2__)
    size_t i = 0;
    if (reinterpret_cast<std::uintptr_t>(dst) % 16 != 0 && n > 0) {
        dst[0] = src[0];
        i = 1;
    }
    for (; i + 2 <= n; i += 2) _mm_stream_pd(dst + i, _mm_loadu_pd(src + i));
    for (; i < n; ++i) dst[i] = src[i];
    _mm_sfence();
#else
    std::copy_n(src, n, dst);
#endif
}
}  // namespace

WaterfallBuffer::WaterfallBuffer(int depth, int bins)
    : depth_(std::max(depth, 0)), bins_(std::max(bins, 0)), generation_(next_generation()) {
    const size_t cells = size_t(depth_) * size_t(bins_);
    history_allocation::check(cells * sizeof(double));
    data_.assign(cells, no_value);
    row_min_.assign(size_t(depth_), no_value);
    row_max_.assign(size_t(depth_), no_value);
    times_.assign(size_t(depth_), no_time);
}

void WaterfallBuffer::reset(int depth, int bins) {
    depth = std::max(depth, 0);
    bins = std::max(bins, 0);
    const size_t cells = size_t(depth) * size_t(bins);
    // Much larger storage is not kept: a smaller history should give memory back.
    if (cells > data_.capacity() || cells < data_.capacity() / 2) {
        *this = WaterfallBuffer(depth, bins);  // built first: a failure changes nothing
        return;
    }
    // The per-row extremes are small; taken first, so a failure changes nothing either.
    std::vector<double> row_min(size_t(depth), no_value);
    std::vector<double> row_max(size_t(depth), no_value);
    std::vector<std::int64_t> times(size_t(depth), no_time);
    depth_ = depth;
    bins_ = bins;
    head_ = 0;
    pushes_ = 0;
    generation_ = next_generation();
    data_.assign(cells, no_value);  // within the capacity: no allocation
    row_min_ = std::move(row_min);
    row_max_ = std::move(row_max);
    times_ = std::move(times);
}

void WaterfallBuffer::push_row(std::span<const double> row, std::int64_t taken_ms) {
    if (empty()) return;
    head_ = head_ == 0 ? depth_ - 1 : head_ - 1;
    double* dst = &data_[offset(head_)];
    const size_t n = std::min(row.size(), size_t(bins_));
    // The extremes come from the source row, which is hot in the cache; the
    // ring row being replaced is usually cold, so it is written with streaming
    // stores rather than read into the cache first. Otherwise the cost of a
    // push would grow with the depth once the history outgrows the cache.
    set_extremes(head_, row.data(), int(n));
    stream_copy(row.data(), n, dst);
    std::fill(dst + n, dst + bins_, no_value);
    times_[size_t(head_)] = taken_ms;
    ++pushes_;
}

void WaterfallBuffer::set_row(int r, std::span<const double> values, std::int64_t taken_ms) {
    const int p = physical(r);
    double* dst = &data_[offset(p)];
    const size_t n = std::min(values.size(), size_t(bins_));
    std::copy_n(values.data(), n, dst);
    std::fill(dst + n, dst + bins_, no_value);
    update_extremes(p);
    times_[size_t(p)] = taken_ms;
    generation_ = next_generation();
}

void WaterfallBuffer::update_extremes(int p) {
    set_extremes(p, &data_[offset(p)], bins_);
}

void WaterfallBuffer::set_extremes(int p, const double* v, int count) {
    // Only finite values count: one infinite cell must not stretch the levels
    // over an infinite range. Comparisons with NaN are false, so NaN cells
    // never win, and the bounds below keep the infinities out. Four running
    // extremes in registers keep the loop off one long chain of compares.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double lo0 = kInf, lo1 = kInf, lo2 = kInf, lo3 = kInf;
    double hi0 = -kInf, hi1 = -kInf, hi2 = -kInf, hi3 = -kInf;
    const auto step = [](double x, double& lo, double& hi) {
        lo = x < lo && x > -kInf ? x : lo;
        hi = x > hi && x < kInf ? x : hi;
    };
    int c = 0;
    for (; c + 4 <= count; c += 4) {
        step(v[c], lo0, hi0);
        step(v[c + 1], lo1, hi1);
        step(v[c + 2], lo2, hi2);
        step(v[c + 3], lo3, hi3);
    }
    for (; c < count; ++c) step(v[c], lo0, hi0);
    const double low = std::min(std::min(lo0, lo1), std::min(lo2, lo3));
    const double high = std::max(std::max(hi0, hi1), std::max(hi2, hi3));
    const bool any = low <= high;  // false only when no cell is finite
    row_min_[size_t(p)] = any ? low : no_value;
    row_max_[size_t(p)] = any ? high : no_value;
}

void WaterfallBuffer::value_range(double& low, double& high) const {
    low = no_value;
    high = no_value;
    for (int p = 0; p < depth_; ++p) {
        const double lo = row_min_[size_t(p)];
        if (std::isnan(lo)) continue;
        const double hi = row_max_[size_t(p)];
        if (std::isnan(low) || lo < low) low = lo;
        if (std::isnan(high) || hi > high) high = hi;
    }
}

void WaterfallBuffer::copy_to(std::vector<double>& out) const {
    out.resize(data_.size());
    for (int r = 0; r < depth_; ++r) {
        const auto src = row(r);
        std::copy(src.begin(), src.end(), out.begin() + std::ptrdiff_t(size_t(r) * size_t(bins_)));
    }
}
