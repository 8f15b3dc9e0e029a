// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/waterfall/drawn_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "common/history_allocation.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void DrawnRing::set_columns(int col0, int col1, int width) {
    width = std::max(width, 1);
    if (col0 == col0_ && col1 == col1_ && width == width_ && !source_.empty()) return;
    col0_ = col0;
    col1_ = col1;
    width_ = width;
    const int n = std::max(col1 - col0, 0);
    source_.clear();
    if (n > width) {
        const double step = double(n) / width;
        for (int j = 0; j < width; ++j)
            source_.push_back(col0 + std::min(int((j + 0.5) * step), n - 1));
    } else {
        for (int c = col0; c < col1; ++c) source_.push_back(c);
    }
    columns_changed_ = true;
}

void DrawnRing::set_colours(const QVector<QRgb>& lut, double low, double high, QRgb no_value) {
    no_value |= 0xff000000;
    // Exact comparison on purpose: any change of the levels changes some colours.
    if (lut == lut_ && low == low_ && high == high_ && no_value == no_value_) return;
    lut_ = lut;
    low_ = low;
    high_ = high;
    no_value_ = no_value;
    // The table with the colour for no value after its last entry.
    lut_size_ = int(lut.size());
    table_.assign(lut.begin(), lut.end());
    table_.push_back(no_value);
    colours_changed_ = true;
}

void DrawnRing::row_changed(int p) {
    if (all_changed_) return;
    // More changed rows than the ring holds: everything at once is cheaper.
    if (pending_.size() >= size_t(std::max(depth_, 1))) {
        invalidate();
        return;
    }
    pending_.push_back(p);
}

void DrawnRing::invalidate() {
    all_changed_ = true;
    pending_.clear();
}

void DrawnRing::release() {
    // Swapped with empty ones: clear() would keep the memory.
    colours_ = std::vector<QRgb>();
    drawn_ = std::vector<float>();
    row_version_ = std::vector<std::uint32_t>();
    index_ = std::vector<std::int32_t>();
    pending_ = std::vector<int>();
    depth_ = 0;
    all_changed_ = true;
}

bool DrawnRing::update(const std::vector<float>& values, int depth, int bins) {
    const int w = columns();
    const size_t cells = size_t(w) * size_t(depth);
    const bool reshape = depth != depth_ || colours_.size() != cells || row_version_.empty();
    if (reshape) {
        // The old shape goes first, so the two never take memory together.
        release();
        try {
            history_allocation::check(cells * (sizeof(QRgb) + sizeof(float)));
            colours_.assign(cells, no_value_);
            drawn_.assign(cells, 0.0f);
            row_version_.assign(size_t(depth), 0);
        } catch (const std::bad_alloc&) {
            release();
            return false;
        }
        depth_ = depth;
    }
    if (reshape || columns_changed_ || colours_changed_) ++version_;
    if (reshape || columns_changed_ || all_changed_) {
        for (int p = 0; p < depth; ++p) take_row(values, bins, p);
        ++version_;
    } else {
        // New rows are drawn at once: colour them now.
        for (int p : pending_) {
            take_row(values, bins, p);
            colour_row(p);
        }
    }
    columns_changed_ = all_changed_ = colours_changed_ = false;
    pending_.clear();
    return true;
}

const QRgb* DrawnRing::row(int p) {
    if (row_version_[size_t(p)] != version_) colour_row(p);
    return &colours_[size_t(p) * source_.size()];
}

void DrawnRing::colour_all() {
    for (int p = 0; p < depth_; ++p)
        if (row_version_[size_t(p)] != version_) colour_row(p);
}

void DrawnRing::take_row(const std::vector<float>& values, int bins, int p) {
    const float* in = &values[size_t(p) * size_t(bins)];
    float* out = &drawn_[size_t(p) * source_.size()];
    for (size_t j = 0; j < source_.size(); ++j) out[j] = in[source_[j]];
}

// Table index of each value: (x - low) * k, clamped to 0 ... top; NaN gives
// none. NaN t (an infinite value at infinite levels) falls to the low end.
// Without branches, four at a time where the machine allows: the values are
// noise, so branches would be mispredicted half the time.
void DrawnRing::index_row(const float* v, size_t w, std::int32_t* index) const {
    const int top = lut_size_ - 1;
    const double span = high_ - low_;
    // One value everywhere (span 0) colours everything with the low end.
    const float k = span != 0 && std::isfinite(span) ? float(top / span) : 0.0f;
    const float lo = float(low_);
    const float last = float(top);
    const std::int32_t none = top + 1;
    size_t j = 0;
#if defined(__SSE2__)
    const __m128 lo4 = _mm_set1_ps(lo), k4 = _mm_set1_ps(k), half = _mm_set1_ps(0.5f);
    const __m128 zero = _mm_setzero_ps(), last4 = _mm_set1_ps(last);
    const __m128i none4 = _mm_set1_epi32(none);
    for (; j + 4 <= w; j += 4) {
        const __m128 x = _mm_loadu_ps(v + j);
        __m128 t = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(x, lo4), k4), half);
        t = _mm_min_ps(_mm_max_ps(t, zero), last4);  // max() turns NaN into 0
        const __m128i nan = _mm_castps_si128(_mm_cmpunord_ps(x, x));
        const __m128i i = _mm_cvttps_epi32(t);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(index + j),
                         _mm_or_si128(_mm_and_si128(nan, none4), _mm_andnot_si128(nan, i)));
    }
#endif
    for (; j < w; ++j) {
        const float x = v[j];
        const float t = std::min(last, std::max(0.0f, (x - lo) * k + 0.5f));
        index[j] = x != x ? none : std::int32_t(t);
    }
    if (k == 0) {
        // Equal levels: +inf still lies beyond the high end.
        constexpr float inf = std::numeric_limits<float>::infinity();
        for (j = 0; j < w; ++j)
            if (v[j] == inf) index[j] = top;
    }
}

void DrawnRing::colour_row(int p) {
    const size_t w = source_.size();
    QRgb* out = &colours_[size_t(p) * w];
    if (lut_size_ == 0 || w == 0) {
        std::fill(out, out + w, no_value_);
    } else {
        index_.resize(w);
        index_row(&drawn_[size_t(p) * w], w, index_.data());
        const QRgb* lut = table_.data();
        for (size_t j = 0; j < w; ++j) out[j] = lut[index_[j]];
    }
    row_version_[size_t(p)] = version_;
    ++coloured_;
}
