#include "views/frequency_labels.h"

#include <algorithm>
#include <cmath>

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
