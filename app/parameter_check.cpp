// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/parameter_check.h"

#include "common/limits.h"
#include "common/number_text.h"

QString invalid_values_title() {
    return QStringLiteral("Invalid values");
}

QString invalid_values_text() {
    return QStringLiteral(
        "Entered values must meet these requirements:\n"
        "Sampling period is integer and > 0 ms\n"
        "Spectrum depth is integer and > 0\n"
        "Amplitude min < Amplitude max\n"
        "Frequency offset > 0\n"
        "Spectrum length is a power of 2.");
}

namespace {
// A caller that needs no reason may pass null.
void refuse(QString* refused_text, const QString& text) {
    if (refused_text) *refused_text = text;
}
}  // namespace

std::optional<DialogValues> check_dialog_values(const QString& length, const QString& depth,
                                                const QString& freq_offset, const QString& sampling,
                                                const QString& amp_min, const QString& amp_max,
                                                QString* refused_text) {
    // Whole numbers are cut before they are tested: a period of "0.5" becomes 0 and is refused,
    // while a length of "1024.9" counts as 1024. In the power-of-two test 1024 & 1023 is 0, but
    // 1000 & 999 is 992.
    const auto period = read_trunc(sampling);
    const auto low = read_real(amp_min);
    const auto high = read_real(amp_max);
    const auto offset = read_real(freq_offset);
    const auto rows = read_trunc(depth);
    const auto bins = read_trunc(length);
    // A text that does not read as a number fails its check; NaN fails every
    // comparison. Check 5 on unbounded integers holds only for 0 and the
    // positive powers of two.
    const bool passed = period && *period > 0 && low && high && *low < *high && offset &&
                        *offset > 0 && rows && *rows > 0 && bins && *bins >= 0 &&
                        (*bins & (*bins - 1)) == 0 && *bins != 0;
    // The tests are folded into one result that does not say which of them failed, hence the text
    // with all the rules.
    if (!passed) {
        refuse(refused_text, invalid_values_text());
        return std::nullopt;
    }
    if (!limits::history_fits(*rows, *bins)) {
        refuse(refused_text,
               QStringLiteral("The history cannot hold %1 rows of %2 bins: at most %3 rows, "
                              "%4 bins and %5 cells (rows x bins) fit in memory.")
                   .arg(*rows)
                   .arg(*bins)
                   .arg(limits::max_depth)
                   .arg(limits::max_bins)
                   .arg(limits::max_cells));
        return std::nullopt;
    }
    if (*period > limits::max_period_ms) {
        refuse(refused_text, QStringLiteral("Sampling period %1 ms is too long: at most %2 ms.")
                                 .arg(*period)
                                 .arg(limits::max_period_ms));
        return std::nullopt;
    }
    // The casts to int come after the size checks, which bound all three values.
    return DialogValues{static_cast<int>(*period),
                        static_cast<int>(*bins),
                        static_cast<int>(*rows),
                        *offset,
                        *low,
                        *high};
}

void apply_dialog_values(const DialogValues& v, ViewerParameters& p) {
    p.sampling_period = v.sampling_period;
    p.waterfall_fbins = v.waterfall_fbins;
    p.waterfall_depth = v.waterfall_depth;
    p.freq_offset = RealParameter::from_text(v.freq_offset);
    p.amp_min = RealParameter::from_text(v.amp_min);
    p.amp_max = RealParameter::from_text(v.amp_max);
    // Comes last because the scale follows the new offset.
    p.update_freq_scale();
}
