// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/scales/color_maps.h"

#include <qcustomplot.h>
#include <array>
#include <utility>

#include "views/scales/colormap_tables.h"

namespace {
using Table = std::array<std::uint32_t, 256>;

// Holds pointers, so the colours themselves are not copied. The order matters twice: names() lists
// the entries in it, and gradient() searches these before the presets, so a name present in both
// would give the table.
const std::array<std::pair<const char*, const Table*>, 6>& tables() {
    static const std::array<std::pair<const char*, const Table*>, 6> all{{
        {"viridis", &colormap_tables::viridis},
        {"inferno", &colormap_tables::inferno},
        {"magma", &colormap_tables::magma},
        {"plasma", &colormap_tables::plasma},
        {"cividis", &colormap_tables::cividis},
        {"turbo", &colormap_tables::turbo},
    }};
    return all;
}

const std::array<std::pair<const char*, QCPColorGradient::GradientPreset>, 12>& presets() {
    static const std::array<std::pair<const char*, QCPColorGradient::GradientPreset>, 12> all{{
        {"grayscale", QCPColorGradient::gpGrayscale},
        {"hot", QCPColorGradient::gpHot},
        {"cold", QCPColorGradient::gpCold},
        {"night", QCPColorGradient::gpNight},
        {"candy", QCPColorGradient::gpCandy},
        {"geography", QCPColorGradient::gpGeography},
        {"ion", QCPColorGradient::gpIon},
        {"thermal", QCPColorGradient::gpThermal},
        {"polar", QCPColorGradient::gpPolar},
        {"spectrum", QCPColorGradient::gpSpectrum},
        {"jet", QCPColorGradient::gpJet},
        {"hues", QCPColorGradient::gpHues},
    }};
    return all;
}

// Makes one colour stop per entry, at i / 255: entry 0 sits at 0.0, entry 51 at 0.2 and entry 255
// at 1.0. The level count equals the number of entries, so the gradient steps through the table's
// own colours instead of blends between them.
QCPColorGradient from_table(const Table& table) {
    QCPColorGradient g;
    g.clearColorStops();
    g.setLevelCount(color_maps::lut_size);
    g.setColorInterpolation(QCPColorGradient::ciRGB);
    const double last = double(table.size() - 1);
    for (size_t i = 0; i < table.size(); ++i)
        g.setColorStopAt(double(i) / last, QColor(QRgb(0xff000000u | table[i])));
    return g;
}
}  // namespace

namespace color_maps {

QStringList names() {
    QStringList out;
    for (const auto& [name, table] : tables()) out << QString::fromLatin1(name);
    for (const auto& [name, preset] : presets()) out << QString::fromLatin1(name);
    return out;
}

// Names must match exactly, including case; the result is a fresh gradient the caller may change.
std::optional<QCPColorGradient> gradient(const QString& name) {
    for (const auto& [n, table] : tables())
        if (name == QLatin1String(n)) return from_table(*table);
    for (const auto& [n, preset] : presets()) {
        if (name != QLatin1String(n)) continue;
        QCPColorGradient g(preset);
        // Gives presets the same number of levels as the tables, in place of the library's
        // default.
        g.setLevelCount(lut_size);
        return g;
    }
    return std::nullopt;
}

QVector<QRgb> lookup_table(const QCPColorGradient& gradient) {
    QCPColorGradient g = gradient;  // color() fills the gradient's own cache
    QVector<QRgb> lut(lut_size);
    const QCPRange unit(0.0, 1.0);
    // Dividing by lut_size - 1 puts the last index at exactly 1.0, so both end colours are
    // included. The OR forces the alpha byte to opaque whatever the gradient holds.
    for (int i = 0; i < lut_size; ++i)
        lut[i] = g.color(double(i) / (lut_size - 1), unit) | 0xff000000u;
    return lut;
}

}  // namespace color_maps
