// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <vector>

#include "views/scales/level_range.h"
#include "views/surface/scene_geometry.h"

// "Fit height to data" in the 3D view: the finite range of the data is
// stretched over the box's amplitude span amp_min ... amp_max, so the surface
// uses the box's height (and the height colours) whatever the parameters.
// A level h is drawn as scale * h + offset; the parameters stay as they are.
struct HeightFit {
    double scale = 1;
    double offset = 0;
    bool identity() const { return scale == 1 && offset == 0; }
};

// Identity without data or when the box has no usable height; one value
// everywhere lands in the middle of the box.
HeightFit fit_height(const std::optional<LevelSpan>& data, double amp_min, double amp_max);

// The tick labels with each amplitude label reading the data level drawn at
// its height; other labels unchanged. Rounded to two decimals, or more when
// the labels are closer together than a tenth.
std::vector<SceneText> fitted_labels(std::vector<SceneText> labels, const HeightFit& fit);
