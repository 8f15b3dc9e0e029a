// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

// Absolute frequency labels: the centre frequency plus the offset of a bin,
// in a unit that fits the axis (Hz, kHz, MHz or GHz, chosen by the largest
// magnitude on it, so that every label of the axis shares it) with just enough
// decimals that neighbouring bins read differently.
struct FrequencyFormat {
    double divisor = 1;  // Hz per shown unit
    QString unit = QStringLiteral("Hz");
    int decimals = 0;
};

// The absolute frequencies of a band: its centre and the format of its labels.
struct AbsoluteFrequency {
    double centre_hz = 0;
    FrequencyFormat format;
    QString text(double offset_hz) const;  // centre + offset
};

namespace frequency_labels {

// The largest centre frequency taken (1000 GHz).
inline constexpr double max_centre_hz = 1e12;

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

// The band centre_hz +- half_span_hz in bins of bin_hz, formatted as a whole
// (one unit for every frequency in it). Nothing without a centre (0), for a
// band that is not finite or has no bin width, and where a double could not
// tell the band's bins apart (centre and bins more than 10^12 bins apart):
// views then show offsets as without a centre.
std::optional<AbsoluteFrequency> absolute_band(double centre_hz, double half_span_hz,
                                               double bin_hz);

// A centre frequency as typed: a decimal number (an exponent allowed) with
// an optional unit, Hz, kHz, MHz or GHz, or its prefix alone ("100e6",
// "100 MHz", "2.4 GHz", "433.92M", "7050 kHz"; letters in any case, "m" is
// mega). Nothing for any other text, and for a value not above 0 Hz or above
// max_centre_hz; *why then says what is wrong.
std::optional<double> read_centre(const QString& text, QString* why = nullptr);

// A centre frequency as it is typed back: "100 MHz", "433.92 MHz", "1 Hz".
QString centre_text(double hz);

// Decimals that show every multiple of a tick step exactly: 1 for 2.5 or
// 0.2, 4 for 0.0002, 0 for 5 or 200 (at most 15).
int step_decimals(double step);

}  // namespace frequency_labels
