// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/paint/plot_internals.h"

namespace {
// The library keeps these members protected. A pointer to a member named
// through a class derived from its owner may be formed inside that class and
// applied to any object of the owner's type; these classes exist for that
// alone and are never made.
struct PlotAccess : QCustomPlot {
    using Buffers = PlotInternals::Buffers;
    static const Buffers* buffers(const QCustomPlot* p) {
        // Gives the address of the plot's own list, so nothing is copied.
        return &(p->*(&PlotAccess::mPaintBuffers));
    }
    static bool queued(const QCustomPlot* p) { return p->*(&PlotAccess::mReplotQueued); }
    static const QBrush& brush(const QCustomPlot* p) { return p->*(&PlotAccess::mBackgroundBrush); }
    // A mutable reference, because insert_layer() changes the list in place.
    static QList<QCPLayer*>& layers(QCustomPlot* p) { return p->*(&PlotAccess::mLayers); }
    static bool invalidated(QCustomPlot* p) {
        // The outer parentheses are needed: a call binds tighter than ->*.
        return (p->*(&PlotAccess::hasInvalidatedPaintBuffers))();
    }
    static void update_indices(QCustomPlot* p) { (p->*(&PlotAccess::updateLayerIndices))(); }
    static void draw_background(QCustomPlot* p, QCPPainter* painter) {
        (p->*(&PlotAccess::drawBackground))(painter);
    }
};

struct LayerAccess : QCPLayer {
    static QSharedPointer<QCPAbstractPaintBuffer> buffer(const QCPLayer* l) {
        // The layer holds its buffer only weakly; the strong reference keeps it alive while the
        // caller uses it, and is null when there is none.
        return (l->*(&LayerAccess::mPaintBuffer)).toStrongRef();
    }
    static void draw_to_buffer(QCPLayer* l) { (l->*(&LayerAccess::drawToPaintBuffer))(); }
};

struct PixmapBufferAccess : QCPPaintBufferPixmap {
    static const QPixmap* pixmap(const QCPPaintBufferPixmap* b) {
        return &(b->*(&PixmapBufferAccess::mBuffer));
    }
};

struct AxisAccess : QCPAxis {
    static void setup_ticks(QCPAxis* a) { (a->*(&AxisAccess::setupTickVectors))(); }
};
}  // namespace

const PlotInternals::Buffers& PlotInternals::paint_buffers(const QCustomPlot* plot) {
    // This is the plot's live list, which a later replot may change; copy it to keep a snapshot.
    return *PlotAccess::buffers(plot);
}

QSharedPointer<QCPAbstractPaintBuffer> PlotInternals::layer_buffer(const QCPLayer* layer) {
    return LayerAccess::buffer(layer);
}

const QPixmap* PlotInternals::buffer_pixmap(const QCPAbstractPaintBuffer* buffer) {
    // The cast fails for buffers of another kind and for a null pointer, and both give null.
    const auto* b = dynamic_cast<const QCPPaintBufferPixmap*>(buffer);
    return b ? PixmapBufferAccess::pixmap(b) : nullptr;
}

bool PlotInternals::buffers_invalidated(QCustomPlot* plot) {
    return PlotAccess::invalidated(plot);
}

bool PlotInternals::replot_queued(const QCustomPlot* plot) {
    return PlotAccess::queued(plot);
}

const QBrush& PlotInternals::background_brush(const QCustomPlot* plot) {
    return PlotAccess::brush(plot);
}

void PlotInternals::paint_background(QCustomPlot* plot, QCPPainter& painter, const QRect& part) {
    const QBrush& brush = background_brush(plot);
    // Drawn first, since the pixmap goes over it, and cut to the part so that pixels outside it
    // stay as they are.
    if (brush.style() != Qt::NoBrush) painter.fillRect(plot->viewport() & part, brush);
    if (plot->background().isNull()) return;
    // The library draws the pixmap over the whole viewport: clipped to the part.
    painter.save();
    // Intersecting keeps a clip the caller has set; restore() then brings that clip back.
    painter.setClipRect(part, Qt::IntersectClip);
    PlotAccess::draw_background(plot, &painter);
    painter.restore();
}

void PlotInternals::draw_layer_to_buffer(QCPLayer* layer) {
    // Old contents stay, so a caller that redraws must clear first, as AreaLayer::redraw_buffer()
    // does for its region.
    LayerAccess::draw_to_buffer(layer);
}

void PlotInternals::setup_tick_vectors(QCPAxis* axis) {
    AxisAccess::setup_ticks(axis);
}

void PlotInternals::insert_layer(QCustomPlot* plot, int index, QCPLayer* layer) {
    // The index must lie between 0 and the number of layers. Layers from there on move up one:
    // inserting at 1 among three makes the old 1 and 2 into 2 and 3, so the indices the layers
    // store must be renewed straight after.
    PlotAccess::layers(plot).insert(index, layer);
    PlotAccess::update_indices(plot);
}
