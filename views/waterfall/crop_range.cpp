// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/waterfall/crop_range.h"

#include <cmath>

#include "common/number_text.h"
#include "views/scales/bin_x.h"

std::optional<ViewBox> crop_view_box(const QString& f1, const QString& f2, const QString& t1,
                                     const QString& t2, const ViewerParameters& p) {
    const auto rf1 = read_real(f1);
    const auto rf2 = read_real(f2);
    const auto rt1 = read_real(t1);
    const auto rt2 = read_real(t2);
    if (!rf1 || !rf2 || !rt1 || !rt2) return std::nullopt;
    // With a freq_scale of 0.5, -10 becomes x -20; with a sampling_period of 100, 2 s becomes row
    // 20.
    const ViewBox box{*rf1 / p.freq_scale, *rf2 / p.freq_scale, *rt1 * 1000.0 / p.sampling_period,
                      *rt2 * 1000.0 / p.sampling_period};
    // Catches a zero scale or period as well, since the divisions above then give infinity or NaN.
    for (double v : {box.x0, box.x1, box.y0, box.y1})
        if (!std::isfinite(v)) return std::nullopt;
    // Only y has a lower bound: x is counted from the centre, so negative values are normal.
    if (!(box.x0 < box.x1 && 0 <= box.y0 && box.y0 < box.y1)) return std::nullopt;
    return box;
}

ViewBox full_view_box(const ViewerParameters& p) {
    const double x0 = bin_x_offset(p.waterfall_fbins);
    return {x0, -x0, 0.0, double(p.waterfall_depth)};
}

CropTexts reset_crop_texts(const ViewerParameters& p) {
    const double seconds = double(p.waterfall_depth) * p.sampling_period / 1000.0;
    // Cut to whole seconds so the end stays inside the history: 333 rows at 50 give 16.65, written
    // as 16.
    return {p.freq_offset.negated().text(), p.freq_offset.text(), QStringLiteral("0"),
            whole_number_qtext(std::trunc(seconds))};
}
