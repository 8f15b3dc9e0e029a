#include "views/drawn_ring.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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

void DrawnRing::set_colours(const QVector<QRgb>& lut, double low, double high) {
    // Exact comparison on purpose: any change of the levels changes some colours.
    if (lut == lut_ && low == low_ && high == high_) return;
    lut_ = lut;
    low_ = low;
    high_ = high;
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

int DrawnRing::update(const std::vector<float>& values, int depth, int bins) {
    const int w = columns();
    const bool reshape =
        depth != depth_ || image_.width() != std::max(w, 1) || image_.height() != depth + 2;
    if (reshape) {
        depth_ = depth;
        image_ = QImage(std::max(w, 1), depth + 2, QImage::Format_ARGB32_Premultiplied);
        image_.fill(Qt::transparent);
        drawn_.assign(size_t(depth) * size_t(w), 0.0f);
    }
    int coloured = 0;
    if (reshape || columns_changed_ || all_changed_ || colours_changed_) {
        if (reshape || columns_changed_ || all_changed_)
            for (int p = 0; p < depth; ++p) take_row(values, bins, p);
        for (int p = 0; p < depth; ++p) colour_row(p);
        coloured = depth;
    } else {
        for (int p : pending_) {
            take_row(values, bins, p);
            colour_row(p);
        }
        coloured = int(pending_.size());
    }
    columns_changed_ = all_changed_ = colours_changed_ = false;
    pending_.clear();
    return coloured;
}

void DrawnRing::take_row(const std::vector<float>& values, int bins, int p) {
    const float* in = &values[size_t(p) * size_t(bins)];
    float* out = &drawn_[size_t(p) * source_.size()];
    for (size_t j = 0; j < source_.size(); ++j) out[j] = in[source_[j]];
}

void DrawnRing::colour_row(int p) {
    const size_t w = source_.size();
    auto* out = reinterpret_cast<QRgb*>(image_.scanLine(p + 1));
    if (lut_.isEmpty() || w == 0) {
        std::fill(out, out + w, QRgb(0));
    } else {
        const float* v = &drawn_[size_t(p) * w];
        const QRgb* lut = lut_.constData();
        const int top = int(lut_.size()) - 1;
        // One value everywhere (span 0) colours everything with the low end.
        const double span = high_ - low_;
        const float k = span != 0 && std::isfinite(span) ? float(top / span) : 0.0f;
        const float lo = float(low_);
        constexpr float inf = std::numeric_limits<float>::infinity();
        // Float arithmetic is plenty for a few hundred colours and keeps a
        // recolour cheap.
        for (size_t j = 0; j < w; ++j) {
            const float x = v[j];
            const float t = (x - lo) * k + 0.5f;
            // An infinite value lies beyond one end; NaN t (an infinite value
            // at infinite or equal levels) falls to the low end unless the
            // value is +inf.
            int i = !(t > 0) ? 0 : t >= float(top) ? top : int(t);
            if (x == inf && k == 0) i = top;
            out[j] = x != x ? 0 : lut[i];  // NaN: transparent
        }
    }
    // The guard rows repeat the rows they stand next to across the seam.
    if (p == 0) std::memcpy(image_.scanLine(depth_ + 1), out, w * sizeof(QRgb));
    if (p == depth_ - 1) std::memcpy(image_.scanLine(0), out, w * sizeof(QRgb));
}
