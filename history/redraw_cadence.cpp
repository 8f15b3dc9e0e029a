#include "history/redraw_cadence.h"

#include <limits>

#include "common/number_text.h"

bool RedrawCadence::row_pushed() {
    ++rline;
    if (rline >= rline_max) {
        rline = 0;
        return true;
    }
    return false;
}

std::optional<QString> RedrawCadence::set_from_text(const QString& text) {
    const auto n = read_trunc(text);
    if (!n || *n <= 0) return std::nullopt;
    // The count is an int; a larger number would never be reached anyway.
    const int value =
        *n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(*n);
    if (value <= rline) rline = value - 1;
    rline_max = value;
    return QString::number(value);
}
