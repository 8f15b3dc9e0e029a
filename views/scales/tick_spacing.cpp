// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/scales/tick_spacing.h"

#include <cmath>
#include <initializer_list>

namespace tick_spacing {

double step_for(double span, double pixels, double min, double max) {
    span = std::fabs(span);
    if (!(span > 0) || !std::isfinite(span) || !(pixels > 0) || !std::isfinite(pixels)) return 0;
    const double per_pixel = span / pixels;
    const double low = min * per_pixel;
    const double high = std::max(max, 1.5 * min) * per_pixel;
    if (!(low > 0) || !std::isfinite(high)) return 0;
    const double decade = std::pow(10.0, std::floor(std::log10(low)));
    static const double leading[] = {1, 2, 5, 2.5, 4, 3, 1.5, 6, 8};
    // A little slack, so a step of exactly 100 or 150 pixels is not lost to rounding.
    const double slack = 1e-9;
    for (double m : leading)
        for (double d : {decade, decade * 10}) {
            const double step = m * d;
            if (step >= low * (1 - slack) && step <= high * (1 + slack)) return step;
        }
    return low;  // not reached: the set covers every band of ratio 1.5
}

}  // namespace tick_spacing
