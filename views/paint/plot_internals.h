// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

// Everything the 2D page takes from the plot library beyond its public
// interface, in one place. The page paints the plot itself (its image from a
// picture of its own, other layers by parts), so it needs the library's
// paint buffers, some of its flags and one of its steps; a library update
// that changes any of these shows here, and each assumption below has its
// own check in tests/test_plot_internals.cpp.
//
// What it assumes about the library (QCustomPlot 2.1):
//  1. Buffers and layers. A full replot gives every run of adjacent logical
//     layers one paint buffer and every buffered layer a buffer of its own,
//     listed bottom first in layer order; a buffered bottom layer leaves the
//     first buffer empty. A layer paints into the buffer layer_buffer()
//     returns, which is none until the first replot after the layer joined
//     the plot. Replots keep the same buffer objects while the layers stay.
//  2. The widget's paint is: the background brush over the viewport, the
//     background pixmap (paint_background() does both), then every buffer in
//     list order, each drawn whole at the widget's origin.
//  3. A pixmap buffer holds one QPixmap of the viewport's size in device
//     pixels (at the buffer's pixel ratio), which it draws at the origin;
//     buffer_pixmap() gives it. Its cacheKey() changes whenever the buffer is
//     cleared or painted into, and only then (drawing it elsewhere keeps it).
//  4. draw_layer_to_buffer() draws a layer's children over what its buffer
//     holds, without clearing it.
//  5. A plot has no buffers until its first replot. buffers_invalidated()
//     turns true when a layerable changes layer or a layer changes mode, and
//     false with the next full replot. QCPLayer::replot() of a buffered layer
//     redraws only its buffer while nothing is invalidated, and does a full
//     replot otherwise.
//  6. replot(rpQueuedReplot) sets replot_queued() and replots once on a later
//     turn of the event loop, however often it is asked; that replot clears
//     the flag.
//  7. A replot emits beforeReplot, then makes every axis' ticks
//     (setup_tick_vectors(), through the axis' ticker), then emits
//     afterLayout once the layout is done, then draws the buffers; under the
//     default refresh priority and plotting hints it then repaints the widget
//     at once, inside replot(), and emits afterReplot last.
//  8. A layer made by the caller and put into the plot's layer list with
//     insert_layer() is a layer like those addLayer() makes: found by name
//     and index, painted in its place, deleted by removeLayer() and by the
//     plot's destructor.
//  9. The background brush given to setBackground(QBrush) is kept in a member
//     without a getter (background_brush() reads it).
class PlotInternals {
  public:
    using Buffers = QList<QSharedPointer<QCPAbstractPaintBuffer>>;

    // The plot's paint buffers, bottom first (1).
    static const Buffers& paint_buffers(const QCustomPlot* plot);
    // The buffer a layer paints into; none before the first replot (1).
    static QSharedPointer<QCPAbstractPaintBuffer> layer_buffer(const QCPLayer* layer);
    // The pixmap a buffer holds, or nothing for another kind of buffer (3).
    static const QPixmap* buffer_pixmap(const QCPAbstractPaintBuffer* buffer);
    // Some buffer needs a full replot before it can be shown (5).
    static bool buffers_invalidated(QCustomPlot* plot);
    // A full replot is waiting for the event loop (6).
    static bool replot_queued(const QCustomPlot* plot);
    static const QBrush& background_brush(const QCustomPlot* plot);  // (9)

    // The plot's own background (brush, then pixmap) over part of the widget,
    // as its paint draws it under the buffers (2).
    static void paint_background(QCustomPlot* plot, QCPPainter& painter, const QRect& part);
    // Draws the layer into its buffer over what the buffer holds (4).
    static void draw_layer_to_buffer(QCPLayer* layer);
    // The axis' ticks and labels anew for its range now, as a replot makes
    // them before its layout (7).
    static void setup_tick_vectors(QCPAxis* axis);
    // Puts a layer made by the caller at index in the plot's layers; the plot
    // owns it from then on (8).
    static void insert_layer(QCustomPlot* plot, int index, QCPLayer* layer);
};
