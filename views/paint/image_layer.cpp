// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/paint/image_layer.h"

#include "views/paint/plot_internals.h"

// Constructing the layer does not list it in the plot; PlotInternals::insert_layer() does that and
// hands over ownership.
ImageLayer::ImageLayer(QCustomPlot* plot, const QString& name) : QCPLayer(plot, name) {}

QSharedPointer<QCPAbstractPaintBuffer> ImageLayer::paint_buffer() const {
    return PlotInternals::layer_buffer(this);
}
