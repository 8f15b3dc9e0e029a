#pragma once

#include <QString>

// Absolute frequency labels: the centre frequency plus the offset of a bin,
// in a unit that fits the axis (Hz, kHz, MHz or GHz, chosen by the largest
// magnitude on it, so that every label of the axis shares it) with just enough
// decimals that neighbouring bins read differently.
struct FrequencyFormat {
    double divisor = 1;  // Hz per shown unit
    QString unit = QStringLiteral("Hz");
    int decimals = 0;
};

namespace frequency_labels {

// For an axis from low_hz to high_hz (absolute, either order) whose bins are
// bin_width_hz wide. A bin width that is not positive and finite gives no
// decimals beyond what the unit needs for whole Hz.
FrequencyFormat format_for(double low_hz, double high_hz, double bin_width_hz);

// "100.01875 MHz"; a value that rounds to zero has no minus sign; NaN and
// the infinities read "nan", "inf", "-inf" with the unit.
QString text(double hz, const FrequencyFormat& format);

// The label of one point: centre_hz + offset_hz, formatted for an axis of
// that single value with bins of bin_width_hz (centre 0 gives the offset).
QString absolute_label(double centre_hz, double offset_hz, double bin_width_hz);

}  // namespace frequency_labels
