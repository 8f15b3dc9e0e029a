// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/scales/frequency_labels.h"

#include <algorithm>
#include <cmath>

#include "common/number_text.h"

namespace frequency_labels {
namespace {
// A double holds about 15 significant digits; more decimals would show noise.
constexpr int max_decimals = 12;
}  // namespace

FrequencyFormat format_for(double low_hz, double high_hz, double bin_width_hz) {
    double largest = std::max(std::fabs(low_hz), std::fabs(high_hz));
    if (!std::isfinite(largest)) largest = std::isfinite(low_hz) ? std::fabs(low_hz) : 0;
    FrequencyFormat f;
    if (largest >= 1e9) {
        f.divisor = 1e9;
        f.unit = QStringLiteral("GHz");
    } else if (largest >= 1e6) {
        f.divisor = 1e6;
        f.unit = QStringLiteral("MHz");
    } else if (largest >= 1e3) {
        f.divisor = 1e3;
        f.unit = QStringLiteral("kHz");
    }
    // Neighbours one bin apart differ by bin_width / divisor in the shown unit;
    // rounding to 10^-d keeps them apart when 10^-d is at most that.
    const double resolution = bin_width_hz > 0 && std::isfinite(bin_width_hz) ? bin_width_hz : 1.0;
    const double d = std::ceil(std::log10(f.divisor / resolution) - 1e-9);
    // Whole digits of the largest value plus decimals stay within what a double holds.
    const int whole_digits =
        largest >= f.divisor ? int(std::floor(std::log10(largest / f.divisor))) + 1 : 1;
    f.decimals = std::clamp(int(d), 0, std::max(0, std::min(max_decimals, 15 - whole_digits)));
    return f;
}

QString text(double hz, const FrequencyFormat& format) {
    if (std::isnan(hz)) return QStringLiteral("nan ") + format.unit;
    if (std::isinf(hz))
        return (hz < 0 ? QStringLiteral("-inf ") : QStringLiteral("inf ")) + format.unit;
    QString s = QString::number(hz / format.divisor, 'f', format.decimals);
    // "-0.00" would claim a side of the centre that rounding has lost.
    if (s.startsWith(u'-') && s.count(u'0') + s.count(u'.') + 1 == s.size()) s.remove(0, 1);
    return s + u' ' + format.unit;
}

QString absolute_label(double centre_hz, double offset_hz, double bin_width_hz) {
    const double hz = centre_hz + offset_hz;
    return text(hz, format_for(hz, hz, bin_width_hz));
}

}  // namespace frequency_labels

QString AbsoluteFrequency::text(double offset_hz) const {
    return frequency_labels::text(centre_hz + offset_hz, format);
}

namespace frequency_labels {

std::optional<AbsoluteFrequency> absolute_band(double centre_hz, double half_span_hz,
                                               double bin_hz) {
    if (!(centre_hz > 0) || !std::isfinite(centre_hz) || !std::isfinite(half_span_hz) ||
        !(bin_hz > 0) || !std::isfinite(bin_hz))
        return std::nullopt;
    // A double holds about 16 digits: beyond 10^12 bins from 0 Hz a bin is
    // less than a thousandth of its width apart from what a double can place.
    const double reach = centre_hz + std::fabs(half_span_hz);
    if (reach / bin_hz > 1e12) return std::nullopt;
    return AbsoluteFrequency{
        centre_hz, format_for(centre_hz - half_span_hz, centre_hz + half_span_hz, bin_hz)};
}

std::optional<double> read_centre(const QString& text, QString* why) {
    const auto refuse = [why](const QString& reason) -> std::optional<double> {
        if (why) *why = reason;
        return std::nullopt;
    };
    const QString t = text.trimmed();
    // The number: everything up to the first letter of a unit. "e" belongs
    // to the number only when a digit (or a sign and a digit) follows it.
    qsizetype end = 0;
    while (end < t.size()) {
        const QChar c = t[end];
        if (c.isDigit() || c == u'.' || c == u'+' || c == u'-') {
            ++end;
        } else if ((c == u'e' || c == u'E') && end + 1 < t.size() &&
                   (t[end + 1].isDigit() || ((t[end + 1] == u'+' || t[end + 1] == u'-') &&
                                             end + 2 < t.size() && t[end + 2].isDigit()))) {
            end += 2;
        } else {
            break;
        }
    }
    const QString number = t.left(end);
    const QString unit = t.mid(end).trimmed().toLower();
    static const struct {
        const char* names[2];
        double hz;
    } units[] = {{{"", "hz"}, 1}, {{"k", "khz"}, 1e3}, {{"m", "mhz"}, 1e6}, {{"g", "ghz"}, 1e9}};
    std::optional<double> scale;
    for (const auto& u : units)
        for (const char* name : u.names)
            if (unit == QLatin1String(name)) scale = u.hz;
    const auto value = number.isEmpty() ? std::nullopt : read_real(number);
    // Letters are taken only as a unit, so "nan" and "inf" never read as a
    // number here; an exponent too large reads as an infinity, refused below.
    if (!value || !scale)
        return refuse(
            QStringLiteral(
                "\"%1\" is not a frequency. Enter a number with an optional unit, Hz, kHz, MHz or "
                "GHz: for example 100 MHz, 2.4 GHz, 433.92M or 100e6.")
                .arg(t));
    const double hz = *value * *scale;
    if (!(hz > 0) || hz > max_centre_hz)
        return refuse(
            QStringLiteral("The centre frequency must be above 0 Hz and at most "
                           "1000 GHz. Leave the field empty for none."));
    return hz;
}

QString centre_text(double hz) {
    double divisor = 1;
    QString unit = QStringLiteral("Hz");
    if (hz >= 1e9) {
        divisor = 1e9;
        unit = QStringLiteral("GHz");
    } else if (hz >= 1e6) {
        divisor = 1e6;
        unit = QStringLiteral("MHz");
    } else if (hz >= 1e3) {
        divisor = 1e3;
        unit = QStringLiteral("kHz");
    }
    // Fifteen digits: what was typed, without a double's last digit of noise.
    return QString::number(hz / divisor, 'g', 15) + u' ' + unit;
}

int step_decimals(double step) {
    step = std::fabs(step);
    if (!(step > 0) || !std::isfinite(step)) return 0;
    int d = 0;
    for (double scaled = step; d < 15; ++d, scaled *= 10)
        if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * scaled) break;
    return d;
}

}  // namespace frequency_labels
