// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTimeZone>
#include <optional>

#include "common/viewer_parameters.h"
#include "history/waterfall_buffer.h"
#include "views/scales/clock_ticks.h"
#include "views/scales/frequency_labels.h"

// printf's "%0.2f", except that NaN always reads "nan".
QString two_decimals(double v);

// What the readout adds to the specified text, when the user chose it.
struct ReadoutChoices {
    // The frequency as centre + offset ("f = 100.02 MHz") instead of the
    // offset in kHz.
    std::optional<AbsoluteFrequency> absolute;
    // The clock time of the row under the mouse, after the text (nothing for
    // a row without a time): the rows as the picture shows them.
    const RowTimes* times = nullptr;
    QTimeZone zone = QTimeZone::utc();
    QString zone_name = QStringLiteral("UTC");
};

// The cursor readout for the view point (x, y): x in bins from the centre,
// y in rows. Nothing when the point lies outside the history's cells
// (-N/2 <= x < N/2 and 0 <= y < D); the title then keeps its last text.
// Without choices the text is exactly the specified one.
std::optional<QString> readout_text(double x, double y, const ViewerParameters& p,
                                    const WaterfallBuffer& history,
                                    const ReadoutChoices& choices = {});
