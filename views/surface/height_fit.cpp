// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/surface/height_fit.h"

#include <algorithm>
#include <cmath>

#include "common/number_text.h"

// Maps data levels linearly onto the box's amplitude span, and turns the mapping round to relabel
// the amplitude ticks. Data from -100 to -50 in a box from 0 to 100 gives scale 2 and offset 200.
// Scale is above 0 in each result, so fitted_labels can divide by it.
HeightFit fit_height(const std::optional<LevelSpan>& data, double amp_min, double amp_max) {
    const double box = amp_max - amp_min;
    if (!data || !(box > 0) || !std::isfinite(box)) return {};
    const double span = data->high - data->low;
    if (!std::isfinite(span)) return {};
    if (!(span > 0)) return {1, (amp_min + amp_max) / 2 - data->low};
    const double scale = box / span;
    return {scale, amp_min - scale * data->low};
}

std::vector<SceneText> fitted_labels(std::vector<SceneText> labels, const HeightFit& fit) {
    if (fit.identity()) return labels;
    std::vector<double> heights;
    for (const auto& t : labels)
        if (t.kind == SceneText::Kind::amplitude) heights.push_back(t.position.z / 10);
    if (heights.size() < 2) return labels;
    // Label z is ten times the amplitude. The first two heights give the tick distance, which the
    // scale turns back into levels; a distance of 0.02 gives 3 decimals.
    const double step = std::fabs(heights[1] - heights[0]) / fit.scale;
    const int decimals = step > 0 && std::isfinite(step)
                             ? std::clamp(int(std::ceil(1 - std::log10(step))), 2, 12)
                             : 2;
    const double unit = std::pow(10.0, decimals);
    for (auto& t : labels) {
        if (t.kind != SceneText::Kind::amplitude) continue;
        const double level = (t.position.z / 10 - fit.offset) / fit.scale;
        t.text = real_qtext(std::nearbyint(level * unit) / unit);
    }
    return labels;
}
