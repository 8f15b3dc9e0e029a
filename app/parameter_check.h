// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

#include "common/viewer_parameters.h"

// The options dialog's values after they passed the checks of parameters_set.
struct DialogValues {
    int sampling_period;  // trunc of the field, ms
    int waterfall_fbins;  // trunc of the field
    int waterfall_depth;  // trunc of the field
    double freq_offset, amp_min, amp_max;
};

// Title of the warning box for every refused set of dialog values.
QString invalid_values_title();
// The six-line text naming all the rules at once.
QString invalid_values_text();

// Runs the dialog's checks in their order (period > 0, min < max, offset > 0,
// depth > 0, length a power of two, length not 0), then the size limits the
// history and the timers can take. On refusal returns nullopt and sets
// *refused_text to the text to show under invalid_values_title().
std::optional<DialogValues> check_dialog_values(const QString& length, const QString& depth,
                                                const QString& freq_offset, const QString& sampling,
                                                const QString& amp_min, const QString& amp_max,
                                                QString* refused_text);

// Puts checked dialog values in force: the reals count as read from text (so
// they are shown "9600.0" from now on) and freq_scale follows. The connection
// texts are left alone.
void apply_dialog_values(const DialogValues& v, ViewerParameters& p);
