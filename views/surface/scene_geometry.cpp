// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/surface/scene_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/number_text.h"

namespace {

constexpr double full_width = 512.0;  // frequency axis span in scene units
// The frequency labels lie beyond the oldest row, the time and amplitude
// labels beyond the highest frequency.
constexpr ScenePoint beyond_rows{1, 0, 0};
constexpr ScenePoint beyond_frequencies{0, 1, 0};

// Evenly spaced values from start to stop, both included, each computed as
// start + k * step with the last set to stop exactly.
std::vector<double> evenly_spaced(double start, double stop, int count) {
    // count must be at least 2: the step divides by count - 1, and back() needs an element.
    std::vector<double> v(static_cast<std::size_t>(count));
    const double step = (stop - start) / double(count - 1);
    for (int k = 0; k < count; ++k) v[size_t(k)] = start + double(k) * step;
    v.back() = stop;
    return v;
}

// Two decimals, halves to even.
double round2(double v) {
    // In the default rounding mode 0.125 becomes 12.5, then 12, then 0.12.
    return std::nearbyint(v * 100.0) / 100.0;
}

// Under y_90 the grid's first direction ends up along scene -z and its second stays on y; under
// x_90 the first stays on x and the second becomes scene z. A grid's translation is therefore
// given in its own axes, before the turn.
ScenePoint place(const GridSpec& g, double u, double v) {
    const double x = u + g.translation.x;
    const double y = v + g.translation.y;
    const double z = g.translation.z;
    switch (g.rotation) {
        case GridRotation::y_90:
            return {z, y, -x};
        case GridRotation::x_90:
            return {x, -z, y};
        case GridRotation::none:
            break;
    }
    return {x, y, z};
}

// Line positions -size/2, -size/2 + spacing, ... up to size/2. A spacing that
// is not positive or would give an absurd count falls back to the two edges.
std::vector<double> line_positions(double size, double spacing) {
    const double half = size / 2;
    const double n = size / spacing;
    // Written as !(spacing > 0) so that a NaN spacing is caught too. The test on n must come
    // before the loop, which converts it to int.
    if (!(spacing > 0) || !std::isfinite(n) || n > 1000) return {-half, half};
    std::vector<double> out;
    // The small allowance keeps the line at the far edge when the division comes out just under a
    // whole number. Size 512 with spacing 512 / 6 gives seven lines, -256 to 256.
    for (int k = 0; k <= int(std::floor(n + 1e-9)); ++k) out.push_back(-half + double(k) * spacing);
    return out;
}

double channel(double a, double b, double c, double h) {
    const double base = a * (h + b);
    double v = base;
    // The sign is tested before pow, which gives NaN for a negative base under a fractional
    // exponent.
    if (c != 1.0) v = base > 0.0 ? std::pow(base, c) : 0.0;
    // Must precede the clamp, which would let a NaN through.
    if (std::isnan(v)) return 0.0;
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace

// The comparison in placeable is false for NaN, so NaN is replaced just like an infinite or huge
// limit. With amp_min -100 and an infinite amp_max, the scene runs from -100 to -75.
SceneLimits scene_limits(int depth, int bins, double freq_offset, double amp_min, double amp_max) {
    // Far inside what a float (the GL side) holds, even after the factors 10 and 20.
    const auto placeable = [](double a) { return std::fabs(a) <= 1e30; };
    constexpr double fallback_span = 25.0;
    SceneLimits s{depth, freq_offset, amp_min, amp_max, false};
    if (!placeable(amp_min) && !placeable(amp_max)) {
        s.amp_min = 0.0;
        s.amp_max = fallback_span;
    } else if (!placeable(amp_min)) {
        s.amp_min = amp_max - fallback_span;
    } else if (!placeable(amp_max)) {
        s.amp_max = amp_min + fallback_span;
    }
    // Both ends of the band and the steps between them must stay finite.
    if (!std::isfinite(2.0 * freq_offset)) {
        s.freq_offset = bins / 2.0;
        s.frequency_in_bins = true;
    }
    return s;
}

SceneGrids scene_grids(int depth, double amp_min, double amp_max) {
    const double d = depth;
    const double span = 10.0 * (amp_max - amp_min);
    SceneGrids g;
    // The turn about y makes scene z the negated grid x, hence the minus in the translation. For
    // limits -10 and 20 the span is 300 and the centre lands at z 250, so the grid covers 100 to
    // 400.
    g.xgrid = {span,
               full_width,
               span / 6,
               full_width / 6,
               {-10.0 * ((amp_max - amp_min) / 2 - amp_min), 256, 0},
               GridRotation::y_90};
    // Here grid y becomes scene z unchanged, so the translation holds the centre height itself: 50
    // for limits -10 and 20, covering -100 to 200.
    g.ygrid = {d,
               span,
               d / 6,
               span / 6,
               {d / 2, 10.0 * ((amp_max - amp_min) / 2 + amp_min), 0},
               GridRotation::x_90};
    g.zgrid = {d, full_width, d / 6, full_width / 6, {d / 2, 256, amp_min}, GridRotation::none};
    return g;
}

std::vector<SceneSegment> grid_segments(const GridSpec& grid) {
    const double h1 = grid.size1 / 2;
    const double h2 = grid.size2 / 2;
    std::vector<SceneSegment> out;
    // Lines at fixed u run the full second size, those at fixed v the full first size. With
    // spacings of a sixth, that is seven each way.
    for (double u : line_positions(grid.size1, grid.spacing1))
        out.push_back({place(grid, u, -h2), place(grid, u, h2)});
    for (double v : line_positions(grid.size2, grid.spacing2))
        out.push_back({place(grid, -h1, v), place(grid, h1, v)});
    return out;
}

std::vector<SceneText> tick_labels(int depth, double freq_offset, double amp_min, double amp_max) {
    const double d = depth;
    std::vector<SceneText> out;
    const auto p = evenly_spaced(0, full_width, 7);
    // These values are floored for the text, so negative ones move away from zero: an offset of
    // 100 gives -67 for -66.7 but 66 for 66.7.
    const auto q = evenly_spaced(-freq_offset, freq_offset, 7);
    for (size_t k = 0; k < 7; ++k)
        out.push_back({SceneText::Kind::frequency,
                       whole_number_qtext(std::floor(q[k])),
                       {d + 25, std::floor(p[k]), 0},
                       beyond_rows});
    // Starts a sixth of the way in, so row 0 gets no time label; the last label is at depth
    // itself.
    for (double r : evenly_spaced(d / 6, d, 6)) {
        const double row = std::floor(r);
        out.push_back(
            {SceneText::Kind::time, whole_number_qtext(row), {row, 522, 0}, beyond_frequencies});
    }
    for (double a : evenly_spaced(amp_min, amp_max, 7)) {
        // The height comes from the rounded level, so a label sits exactly where its text says:
        // -33.333 is placed at -333.3 and reads -33.33. Rounding again after the division removes
        // what the factor 10 added.
        const double z = 10.0 * round2(a);
        out.push_back({SceneText::Kind::amplitude,
                       real_qtext(round2(z / 10)),
                       {0, 522, z},
                       beyond_frequencies});
    }
    return out;
}

std::vector<SceneText> axis_titles(int depth, double amp_min, double amp_max,
                                   bool frequency_in_bins) {
    const double d = depth;
    const auto kind = SceneText::Kind::title;
    const QString frequency = frequency_in_bins ? QStringLiteral("Frequency offset (bins)")
                                                : QStringLiteral("Frequency offset (kHz)");
    return {{kind, frequency, {d + 75, 256, 0}, beyond_rows},
            {kind, QStringLiteral("Time (s)"), {d / 2, 587, 0}, beyond_frequencies},
            {kind,
             QStringLiteral("Amplitude (dB)"),
             {0, 587, 10.0 * ((amp_max - amp_min) / 2 + amp_min)},
             beyond_frequencies}};
}

ScenePoint camera_centre(int depth, double amp_min, double amp_max) {
    return {depth / 2.0, 256, (amp_max - amp_min) / 2};
}

void scene_bounds(int depth, double amp_min, double amp_max, ScenePoint& low, ScenePoint& high) {
    low = {0, 0, 0};
    // The extents match the outermost titles in axis_titles, depth + 75 and 587. Change them
    // together, or the start view is fitted to the wrong box.
    high = {depth + 75.0, 587, 0};
    const auto widen = [&](double z) {
        // Both z limits start at 0, so the box includes height 0 whatever the levels, and a value
        // that is not finite leaves it as it was.
        if (!std::isfinite(z)) return;
        low.z = std::min(low.z, z);
        high.z = std::max(high.z, z);
    };
    // Surface and ygrid span, and the xgrid, which sits higher when amp_min is not 0.
    widen(10.0 * amp_min);
    widen(10.0 * amp_max);
    widen(-10.0 * amp_min);
    // The top of the xgrid, its bottom being -10 * amp_min: 400 and 100 for limits -10 and 20.
    widen(10.0 * amp_max - 20.0 * amp_min);
}

ColourCoefficients colour_coefficients(double amp_min, double amp_max) {
    ColourCoefficients k;
    // Blue rises linearly from amp_min, while the small exponents make red and green jump up just
    // above level 0. For limits 0 and 20, level 10 gives about 0.95, 0.77 and 0.5.
    k.c = {0.01 / amp_max, 0, 0.01, 0.01 / amp_max, 0, 0.05, 1 / amp_max, -amp_min, 1};
    for (double& v : k.c)
        if (!std::isfinite(v)) v = 0;
    return k;
}

std::array<double, 3> height_colour(const ColourCoefficients& k, double h) {
    const auto& c = k.c;
    return {channel(c[0], c[1], c[2], h), channel(c[3], c[4], c[5], h),
            channel(c[6], c[7], c[8], h)};
}

int sample_step(int count, int limit) {
    if (count <= 1 || limit <= 1) return 1;
    // Division rounded up: 1000 samples with a limit of 300 give step 4, so 250 samples and then
    // the last one.
    return std::max(1, (count + limit - 1) / limit);
}

std::vector<int> sample_positions(int count, int step) {
    // A count of 0 makes last -1, which yields an empty list.
    return sample_positions(0, count - 1, step);
}

std::vector<int> sample_positions(int first, int last, int step) {
    std::vector<int> out;
    if (last < first) return out;
    // A step of 0 would keep the loop below from ending.
    step = std::max(step, 1);
    // Stopping before last keeps it from being added twice. 0 to 10 by 4 gives 0, 4, 8, 10, so the
    // final gap may be shorter than step.
    for (int i = first; i < last; i += step) out.push_back(i);
    out.push_back(last);
    return out;
}
