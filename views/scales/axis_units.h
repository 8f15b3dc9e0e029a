// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// An SI prefix for the numbers shown on an axis: values are divided by
// 10^exponent and the unit gets the symbol ("M" for 10^6).
struct SiPrefix {
    int exponent = 0;
    QString symbol;
};

// The prefix that shows the largest magnitude on the axis with one to three
// digits before the point (1 ... 999), from 10^-24 to 10^24; none for 0,
// NaN or infinity.
SiPrefix si_prefix_for(double largest_magnitude);

// "Frequency Offset (MHz)": the label followed by the prefixed unit.
QString axis_label(const QString& text, const QString& unit, const SiPrefix& prefix);

// What an axis shows when view coordinates are scaled to a unit: the factor
// from view coordinate to the number shown (scale over the SI prefix) and the
// label. A scale that cannot place the visible range in the unit (not finite,
// zero, or overflowing it: an infinite frequency offset) would give "nan" or
// "inf" ticks; the axis then counts plain view coordinates and its label names
// fallback_unit instead ("Frequency Offset (bins)").
struct AxisUnits {
    double factor = 1.0;
    QString label;
    QString unit;  // as the label names it: "MHz", "bins"
};
AxisUnits axis_units(const QString& text, const QString& unit, const QString& fallback_unit,
                     double scale, double range_lower, double range_upper);
