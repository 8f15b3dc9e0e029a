// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>
#include <QImage>
#include <QRegion>
#include <functional>
#include <vector>

// Draws the part band (widget pixels) of a layer's paint buffer.
void draw_buffer_part(QCPPainter& painter, const QCPAbstractPaintBuffer* buffer, const QRect& band);

// What a layer's paint buffer holds now: a value that changes whenever the
// buffer is drawn into, cleared or made anew (the cache key of its pixmap),
// so that what was made from buffers can tell whether they have changed
// since. 0 for a buffer whose contents cannot be told (never equal).
qint64 buffer_stamp(const QCPAbstractPaintBuffer* buffer);

// The rectangles of region, cut into bands of at most lines lines.
std::vector<QRect> bands_of(const QRegion& region, int lines);

// What lies under and over one buffered layer inside its areas, composed
// once: a repaint of that layer alone (the trace panel, with every row) then
// copies one image and blends two, instead of filling and blending every
// layer's buffer. It keeps the stamps of everything it was composed from and
// is used only while they all still hold.
class AreaComposite {
  public:
    using Buffers = QList<QSharedPointer<QCPAbstractPaintBuffer>>;
    // Fills the background of a part of the widget, as the plot's paint does.
    using Background = std::function<void(QCPPainter&, const QRect&)>;
    // The widget's size in device pixels, its pixel ratio and its background.
    struct Surface {
        QSize device_size;
        qreal dpr = 1;
        qint64 background = 0;  // a stamp of the background's brush and pixmap
        bool operator==(const Surface&) const = default;
    };

    // Composes, inside region, the background and the buffers under
    // buffers[at] (leaving out buffers[skip], whose layer the plot shows
    // from elsewhere), and the buffers over it; nothing when it holds them.
    void prepare(const Buffers& buffers, qsizetype at, qsizetype skip, const QRegion& region,
                 const Surface& surface, const Background& background);
    // Whether paint() paints band as every layer's buffer would now: band
    // lies inside the composed region and nothing it was composed from has
    // changed.
    bool holds(const QRect& band, const Buffers& buffers, const Surface& surface) const;
    // Paints band from the composed images and the layer's own buffer.
    void paint(QCPPainter& painter, const QRect& band) const;

  private:
    std::vector<qint64> stamps(const Buffers& buffers) const;
    // Nothing composed has changed since.
    bool unchanged(const Buffers& buffers, const Surface& surface) const;

    QWeakPointer<QCPAbstractPaintBuffer> own_;  // the layer's buffer; none: nothing composed
    qsizetype at_ = -1, skip_ = -1;
    QRegion region_;
    Surface surface_;
    std::vector<qint64> stamps_;  // of every buffer composed, 0 for the own and the skipped
    QImage under_, over_;
    bool over_empty_ = false;  // nothing drawn over the layer inside the region
};
