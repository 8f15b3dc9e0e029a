// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

// How many rows pass between redraws. rline counts rows since the last
// redraw and stays in 0 ... rline_max - 1 between rows.
struct RedrawCadence {
    int rline = 0;
    int rline_max = 1;

    // Called after every pushed row; true when the views must be redrawn now.
    bool row_pushed();

    // Applies the text of the "Number of drawn rows" field. Returns the text to
    // write back into the field, or nothing when the text is refused (then the
    // cadence is unchanged).
    std::optional<QString> set_from_text(const QString& text);

    static QString refused_title() { return QStringLiteral("Invalid value"); }
    static QString refused_text() {
        return QStringLiteral("Entered value must be an integer higher than 0.");
    }
};
