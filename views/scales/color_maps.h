// SPDX-License-Identifier: GPL-3.0-or-later
// views/scales/: how values become colours and labels. The colour maps (this
// file) and their tables, level ranges, tick spacing, axis units, and the
// tickers that label the axes in seconds, clock time or frequency.
#pragma once

#include <QtGui/qrgb.h>
#include <QStringList>
#include <QVector>
#include <optional>

class QCPColorGradient;

// The named colour maps offered for the 2D image and its colour bar.
namespace color_maps {

inline constexpr int lut_size = 256;

// Every name, in the order offered: the 256-step tables first, then the
// plot library's own gradient presets.
QStringList names();

// The gradient for a name; nothing for an unknown name.
std::optional<QCPColorGradient> gradient(const QString& name);

// lut_size opaque colours of a gradient, evenly from its low to its high end.
QVector<QRgb> lookup_table(const QCPColorGradient& gradient);

}  // namespace color_maps
