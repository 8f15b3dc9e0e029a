// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/redraw_cadence.h"

#include <cmath>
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
    const auto v = read_real(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    const double n = std::trunc(*v);
    if (n < 1) return std::nullopt;
    // Any whole number is taken as typed; the count itself stops at the int
    // range, which no cadence comes near (2^31 rows at 1 ms are 24 days).
    const int value =
        n >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(n);
    if (value <= rline) rline = value - 1;
    rline_max = value;
    return integer_qtext(n);
}
