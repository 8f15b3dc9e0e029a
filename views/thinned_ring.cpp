/*
 * Keeps a narrowed copy of a ring image by noting changed rows and copying them again only when
 * the copy is next asked for. A changed column range, width, height or format, or an earlier
 * invalidation, makes the update thin every row instead.
 */
#include "views/thinned_ring.h"

#include <algorithm>

void ThinnedRing::invalidate() {
    valid_ = false;
    pending_.clear();
}

void ThinnedRing::row_changed(int p) {
    // The next update reads every row anyway, so nothing needs noting.
    if (!valid_) return;
    // More changed rows than the ring holds: a rebuild is cheaper.
    if (pending_.size() >= size_t(std::max(thin_.height(), 1))) {
        invalidate();
        return;
    }
    pending_.push_back(p);
}

const QImage& ThinnedRing::update(const QImage& ring, int col0, int col1, int width) {
    const bool same = valid_ && col0 == col0_ && col1 == col1_ && thin_.width() == width &&
                      thin_.height() == ring.height() && thin_.format() == ring.format();
    if (!same) {
        if (thin_.width() != width || thin_.height() != ring.height() ||
            thin_.format() != ring.format()) {
            thin_ = QImage();  // the old copy goes before a new one is taken
            thin_ = QImage(width, ring.height(), ring.format());
            if (thin_.isNull()) {
                valid_ = false;
                return thin_;
            }
        }
        col0_ = col0;
        col1_ = col1;
        // Columns 0 to 10 over 4 pixels give a step of 2.5: the centres 1.25, 3.75, 6.25 and 8.75
        // pick columns 1, 3, 6 and 8.
        const double step = double(col1 - col0) / width;
        source_col_.resize(size_t(width));
        for (int j = 0; j < width; ++j)
            source_col_[size_t(j)] = col0 + std::min(int((j + 0.5) * step), col1 - col0 - 1);
        for (int p = 0; p < ring.height(); ++p) thin_row(ring, p);
        valid_ = true;
        pending_.clear();
    } else {
        for (int p : pending_) thin_row(ring, p);
        pending_.clear();
    }
    return thin_;
}

void ThinnedRing::thin_row(const QImage& ring, int p) {
    // Both images are read as 32-bit pixels, so the ring's format must be one of those.
    const auto* src = reinterpret_cast<const QRgb*>(ring.constScanLine(p));
    auto* dst = reinterpret_cast<QRgb*>(thin_.scanLine(p));
    for (size_t j = 0; j < source_col_.size(); ++j) dst[j] = src[source_col_[j]];
}
