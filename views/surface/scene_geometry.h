// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <array>
#include <vector>

// Geometry of the 3D scene, free of any GL: where the grids, tick labels and
// titles land, the orbit centre, and the height colouring the surface shader
// applies. Scene axes: x = history row (newest at 0), y = column * 512 / N,
// z = 10 * level.

struct ScenePoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

struct SceneSegment {
    ScenePoint a;
    ScenePoint b;
};

enum class GridRotation { none, y_90, x_90 };

// A line grid drawn in its own x-y plane, centred on its origin: lines across
// the whole grid at -size/2, -size/2 + spacing, ... up to size/2 in each
// direction. The translation is applied first, then the rotation about the
// scene axes (90 deg about y: x' = z, z' = -x; 90 deg about x: y' = -z, z' = y).
struct GridSpec {
    double size1 = 0;
    double size2 = 0;
    double spacing1 = 0;
    double spacing2 = 0;
    ScenePoint translation;
    GridRotation rotation = GridRotation::none;
};

struct SceneGrids {
    GridSpec xgrid;
    GridSpec ygrid;
    GridSpec zgrid;
};

// The limits the scene is placed with. A limit that cannot be placed would
// leave the grids, labels or orbit centre at infinity or NaN (a blank view,
// "nan" labels): an amplitude limit that is not finite or lies beyond
// +-1e30 dB is replaced by the other limit -/+ 25 dB, or by its start value
// (0 or 25) when neither can be placed; a frequency offset that is not finite
// makes the frequency axis count bins from the centre (-N/2 ... N/2).
struct SceneLimits {
    int depth = 0;
    double freq_offset = 0;  // N/2 when frequency_in_bins
    double amp_min = 0;
    double amp_max = 0;
    bool frequency_in_bins = false;
};
SceneLimits scene_limits(int depth, int bins, double freq_offset, double amp_min, double amp_max);

SceneGrids scene_grids(int depth, double amp_min, double amp_max);

// Every line of the grid as scene end points.
std::vector<SceneSegment> grid_segments(const GridSpec& grid);

// Text anchored at a scene point, drawn in screen space.
struct SceneText {
    enum class Kind { frequency, time, amplitude, title };
    Kind kind = Kind::title;
    QString text;
    ScenePoint position;
    // The scene direction away from the box at this text: where it may be
    // moved to clear others on screen.
    ScenePoint outward;
};

// The frequency, time and amplitude tick labels, in that order.
std::vector<SceneText> tick_labels(int depth, double freq_offset, double amp_min, double amp_max);
std::vector<SceneText> axis_titles(int depth, double amp_min, double amp_max,
                                   bool frequency_in_bins = false);

// The orbit centre set on every scene build.
ScenePoint camera_centre(int depth, double amp_min, double amp_max);

// Smallest box holding the grids, the surface's z span and the labels; the
// start view is fitted to it.
void scene_bounds(int depth, double amp_min, double amp_max, ScenePoint& low, ScenePoint& high);

// Height colouring: red (a, b, c), green (a, b, c), blue (a, b, c). A channel
// is a * (h + b), raised to c when c is not 1, clamped to 0 ... 1; h is the
// level before the factor 10. A coefficient that comes out non-finite (an
// amp_max of 0, infinite limits) is stored as 0, so that channel reads 0
// instead of undefined values in the shader.
struct ColourCoefficients {
    std::array<double, 9> c{};
};

ColourCoefficients colour_coefficients(double amp_min, double amp_max);

// The colour of a level, exactly as the fragment shader computes it: a
// negative or NaN base under a fractional power gives 0, as does a NaN result.
std::array<double, 3> height_colour(const ColourCoefficients& k, double h);

// Mesh decimation: the step between drawn samples so that `count` samples
// thin out to at most `limit` of them, plus the last one, which is always
// drawn (step 1 when the mesh is not denser than the limit).
int sample_step(int count, int limit);

// Sample indices 0, step, 2 * step, ... always ending with count - 1.
std::vector<int> sample_positions(int count, int step);
// The same over first ... last: first, first + step, ... always ending with last.
std::vector<int> sample_positions(int first, int last, int step);
