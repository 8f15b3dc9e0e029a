#pragma once

#include <qcustomplot.h>
#include <QImage>
#include <QRegion>
#include <functional>
#include <vector>

// Draws the part band (widget pixels) of a layer's paint buffer.
void draw_buffer_part(QCPPainter& painter, const QCPAbstractPaintBuffer* buffer, const QRect& band);

// The rectangles of region, cut into bands of at most lines lines.
std::vector<QRect> bands_of(const QRegion& region, int lines);

// What lies under and over one buffered layer inside its areas, composed
// once: a repaint of that layer alone (the trace panel, with every row) then
// copies one image and blends two, instead of filling and blending every
// layer's buffer. Valid until another buffer changes (invalidate()).
class AreaComposite {
  public:
    using Buffers = QList<QSharedPointer<QCPAbstractPaintBuffer>>;
    // Fills the background of a part of the widget, as the plot's paint does.
    using Background = std::function<void(QCPPainter&, const QRect&)>;

    void invalidate() { own_.clear(); }

    // Composes, inside region, the background and the buffers under
    // buffers[at] (leaving out buffers[skip], which the plot shows from a
    // copy of its own), and the buffers over it; nothing when it holds them.
    void prepare(const Buffers& buffers, qsizetype at, qsizetype skip, const QRegion& region,
                 QSize device_size, qreal dpr, const Background& background);
    // Whether paint() can paint band: it lies inside the composed region.
    bool holds(const QRect& band) const;
    // Paints band as every layer's buffer would.
    void paint(QCPPainter& painter, const QRect& band) const;

  private:
    QWeakPointer<QCPAbstractPaintBuffer> own_;  // the layer's buffer; none: nothing composed
    qsizetype at_ = -1;
    QRegion region_;
    QImage under_, over_;
};
