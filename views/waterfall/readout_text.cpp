// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/waterfall/readout_text.h"

#include <cmath>

#include "views/scales/bin_x.h"

// Turns a view point into the readout's HTML line. readout_text first rejects points off the grid,
// then looks up the cell, formats frequency, age and level through two_decimals, and last appends
// the row's clock time if one was asked for and exists.
QString two_decimals(double v) {
    // printf may write "-nan".
    if (std::isnan(v)) return QStringLiteral("nan");
    return QString::asprintf("%0.2f", v);
}

std::optional<QString> readout_text(double x, double y, const ViewerParameters& p,
                                    const WaterfallBuffer& history, const ReadoutChoices& choices) {
    const double x0 = bin_x_offset(p.waterfall_fbins);  // the first bin's left edge, -N/2
    // Written as a negated conjunction so that a NaN coordinate, which fails every comparison, is
    // rejected too.
    if (!(x >= x0 && x < -x0 && y >= 0 && y < p.waterfall_depth)) return std::nullopt;
    // Truncation equals floor here, as both values are at least 0. With x0 = -4, x = -2.5 gives
    // 1.5 and so column 1.
    const long col = long(std::trunc(x - x0));
    const long row = long(std::trunc(y));
    // A history of other dimensions (just replaced) has no cell here: read it as empty.
    const bool inside = row < history.depth() && col < history.bins();
    const double a = inside ? history.at(int(row), int(col)) : std::nan("");
    const QString f = choices.absolute ? choices.absolute->text(x * p.freq_scale * 1000.0)
                                       : two_decimals(x * p.freq_scale) + QStringLiteral(" kHz");
    QString text = QStringLiteral(
                       "<span style='font-size: 12pt; color: white'> f = %1,"
                       "<span style='color: white'> t = %2 s,"
                       "<span style='color: white'> A = %3 dB</span>")
                       .arg(f, two_decimals(y * p.sampling_period / 1000.0), two_decimals(a));
    // The times may cover fewer rows than the parameters' depth, so the row is checked against
    // them separately.
    if (choices.times && row < choices.times->rows()) {
        const std::int64_t t = choices.times->at(int(row));
        if (t != RowTimes::no_time)
            text += QStringLiteral("<span style='color: white'>, %1 %2</span>")
                        .arg(clock_ticks::exact_text(t, choices.zone), choices.zone_name);
    }
    return text;
}
