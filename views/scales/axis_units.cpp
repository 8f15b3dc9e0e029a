// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/scales/axis_units.h"

#include <algorithm>
#include <array>
#include <cmath>

SiPrefix si_prefix_for(double largest_magnitude) {
    const double m = std::fabs(largest_magnitude);
    // Written as !(m > 0) so that NaN is caught along with zero.
    if (!(m > 0) || !std::isfinite(m)) return {};
    // Index 8 is no prefix; each step is a factor of 1000.
    static const std::array<const char*, 17> symbols{
        "y", "z", "a", "f", "p", "n", "\u00b5", "m", "", "k", "M", "G", "T", "P", "E", "Z", "Y"};
    // A little slack so 999.9999999 from rounding does not drop a prefix.
    int step = int(std::floor(std::log10(m * (1 + 1e-9)) / 3.0));
    step = std::clamp(step, -8, 8);
    // For 25000, log10 / 3 is about 1.47, so step is 1: exponent 3 and symbol "k" at index 9.
    return {3 * step, QString::fromUtf8(symbols[size_t(step + 8)])};
}

QString axis_label(const QString& text, const QString& unit, const SiPrefix& prefix) {
    // One arg() call fills all places at once, so a "%2" inside text is left alone.
    return QStringLiteral("%1 (%2%3)").arg(text, prefix.symbol, unit);
}

AxisUnits axis_units(const QString& text, const QString& unit, const QString& fallback_unit,
                     double scale, double range_lower, double range_upper) {
    // Either end may be the larger in magnitude, as in a range from -500 to 100.
    const double largest = std::max(std::fabs(range_lower * scale), std::fabs(range_upper * scale));
    if (!(scale != 0 && std::isfinite(scale) && std::isfinite(largest)))
        return {1.0, QStringLiteral("%1 (%2)").arg(text, fallback_unit), fallback_unit};
    const SiPrefix prefix = si_prefix_for(largest);
    // For a range of 0 to 5000 and scale 10, the largest value is 50000, the prefix "k" and the
    // factor 10 / 1000 = 0.01, so coordinate 5000 shows as 50.
    return {scale / std::pow(10.0, prefix.exponent), axis_label(text, unit, prefix),
            prefix.symbol + unit};
}
