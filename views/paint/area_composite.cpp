// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/paint/area_composite.h"

#include <algorithm>

#include "views/paint/plot_internals.h"

namespace {
// Logical to device pixels: 30 wide at ratio 1.5 is 45. The result stays fractional, since such
// ratios need not land on whole pixels.
QRectF device_rect(const QRect& r, qreal dpr) {
    return QRectF(r.left() * dpr, r.top() * dpr, r.width() * dpr, r.height() * dpr);
}
}  // namespace

void draw_buffer_part(QCPPainter& painter, const QCPAbstractPaintBuffer* buffer,
                      const QRect& band) {
    // The buffer itself only draws all of it: a part comes from its pixmap.
    const QPixmap* pixmap = PlotInternals::buffer_pixmap(buffer);
    if (pixmap) {
        painter.drawPixmap(band.topLeft(), *pixmap, device_rect(band, pixmap->devicePixelRatio()));
        return;
    }
    // Another kind of buffer draws all of itself: clipped to the band.
    painter.save();
    // Intersecting keeps a clip the caller has already set on the painter.
    painter.setClipRect(band, Qt::IntersectClip);
    buffer->draw(&painter);
    painter.restore();
}

std::vector<QRect> bands_of(const QRegion& region, int lines) {
    std::vector<QRect> bands;
    for (const QRect& r : region)
        for (int top = r.top(); top <= r.bottom(); top += lines)
            bands.emplace_back(r.left(), top, r.width(), std::min(lines, r.bottom() - top + 1));
    return bands;
}

// The cache key changes when the pixmap is painted on, so equal stamps mean equal contents without
// comparing pixels.
qint64 buffer_stamp(const QCPAbstractPaintBuffer* buffer) {
    const QPixmap* pixmap = buffer ? PlotInternals::buffer_pixmap(buffer) : nullptr;
    return pixmap ? pixmap->cacheKey() : 0;
}

std::vector<qint64> AreaComposite::stamps(const Buffers& buffers) const {
    std::vector<qint64> s(size_t(buffers.size()), 0);
    // The layer's own buffer keeps 0: paint() draws it live, so new contents there must not make
    // the composite stale.
    for (qsizetype i = 0; i < buffers.size(); ++i)
        if (i != at_ && i != skip_) s[size_t(i)] = buffer_stamp(buffers[i].data());
    return s;
}

void AreaComposite::prepare(const Buffers& buffers, qsizetype at, qsizetype skip,
                            const QRegion& region, const Surface& surface,
                            const Background& background) {
    const QSharedPointer<QCPAbstractPaintBuffer> own = buffers.value(at);
    if (own && own == own_ && at == at_ && skip == skip_ && region == region_ &&
        unchanged(buffers, surface))
        return;
    // Cleared first and set again only at the end, so that an early return leaves a composite
    // unchanged() rejects.
    own_.clear();
    if (!own || region.isEmpty()) return;
    if (under_.size() != surface.device_size) {
        under_ = QImage(surface.device_size, QImage::Format_RGB32);
        over_ = QImage(surface.device_size, QImage::Format_ARGB32_Premultiplied);
        if (under_.isNull() || over_.isNull()) return;
    }
    // Set on reused images too, because the same device size can come with another ratio, and
    // before the painters start, so that they work in logical coordinates.
    under_.setDevicePixelRatio(surface.dpr);
    over_.setDevicePixelRatio(surface.dpr);
    {
        QCPPainter under(&under_);
        QCPPainter over(&over_);
        // Source mode makes the transparent fill replace old pixels; blended over them it would
        // change nothing.
        over.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : region) {
            over.fillRect(r, Qt::transparent);
            background(under, r);
        }
        over.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Buffers below the layer go into under_, those above it into over_, leaving a gap in the
        // stack for the layer itself.
        for (const QRect& r : region) {
            for (qsizetype i = 0; i < at; ++i)
                if (i != skip) draw_buffer_part(under, buffers[i].data(), r);
            for (qsizetype i = at + 1; i < buffers.size(); ++i)
                draw_buffer_part(over, buffers[i].data(), r);
        }
    }
    // Mostly nothing lies over the layer there (no cursor line, no legend):
    // then paint() need not blend the empty image with every repaint.
    over_empty_ = true;
    for (const QRect& r : region) {
        // Rounded outwards so that partly covered edge pixels are tested too, then cut to the
        // image so that the scan stays in its memory.
        const QRect d = QRect(device_rect(r, surface.dpr).toAlignedRect()) & over_.rect();
        for (int y = d.top(); y <= d.bottom() && over_empty_; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(over_.constScanLine(y));
            for (int x = d.left(); x <= d.right(); ++x)
                if (qAlpha(line[x]) != 0) {
                    over_empty_ = false;
                    break;
                }
        }
    }
    own_ = own;
    at_ = at;
    skip_ = skip;
    region_ = region;
    surface_ = surface;
    // Needs the new at_ and skip_, which stamps() reads.
    stamps_ = stamps(buffers);
}

// The band must lie wholly inside the prepared region; outside it the images may hold old pixels.
bool AreaComposite::holds(const QRect& band, const Buffers& buffers, const Surface& surface) const {
    return QRegion(band).subtracted(region_).isEmpty() && unchanged(buffers, surface);
}

bool AreaComposite::unchanged(const Buffers& buffers, const Surface& surface) const {
    if (own_.isNull() || buffers.value(at_) != own_.toStrongRef() || !(surface == surface_))
        return false;
    // A buffer whose contents cannot be told (stamp 0) is never taken as unchanged.
    const std::vector<qint64> now = stamps(buffers);
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i] == 0 && qsizetype(i) != at_ && qsizetype(i) != skip_) return false;
    // Comparing the vectors also catches a buffer added or removed, as their sizes then differ.
    return now == stamps_;
}

// Requires holds() to be true for the band, since own_ is dereferenced here without a test. The
// order is the stacking order: what lies below, the layer's current buffer, what lies above.
void AreaComposite::paint(QCPPainter& painter, const QRect& band) const {
    const QRectF source = device_rect(band, under_.devicePixelRatio());
    painter.drawImage(band.topLeft(), under_, source);
    draw_buffer_part(painter, own_.toStrongRef().data(), band);
    if (!over_empty_) painter.drawImage(band.topLeft(), over_, source);
}
