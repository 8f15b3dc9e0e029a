// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Viewer parameters for the tests of the two pages.
#include "common/viewer_parameters.h"

// The 2D page: period (ms), N, D and the frequency offset (kHz), with the
// frequency scale worked out as Options does.
inline ViewerParameters plot_params(int period, int bins, int depth,
                                    RealParameter offset = RealParameter(9600)) {
    ViewerParameters p;
    p.sampling_period = period;
    p.waterfall_fbins = bins;
    p.waterfall_depth = depth;
    p.freq_offset = offset;
    p.update_freq_scale();
    return p;
}

// The 3D page: D, N and the amplitude range.
inline ViewerParameters surface_params(int depth, int bins, double amp_min = 0,
                                       double amp_max = 25) {
    ViewerParameters p;
    p.waterfall_depth = depth;
    p.waterfall_fbins = bins;
    p.amp_min = amp_min;
    p.amp_max = amp_max;
    return p;
}
