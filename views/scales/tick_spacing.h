// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Tick steps that follow the axis length: one labelled tick every 100 to 150
// pixels, on round values. The step's leading digit is 1, 2, 5, 2.5, 4, 3,
// 1.5, 6 or 8 (preferred in that order); neighbours in that set differ by at
// most a factor 1.5, so some step always lands in the band.
namespace tick_spacing {

inline constexpr double min_pixels = 100;
inline constexpr double max_pixels = 150;

// The step in the axis' shown units for a range of `span` shown units (its
// sign does not matter) drawn over `pixels`; 0 when the span is 0 or not
// finite or pixels are not positive and finite (the caller then keeps its
// own rule). A short axis may ask for denser labels, min ... max pixels apart
// (max at least 1.5 times min).
double step_for(double span, double pixels, double min = min_pixels, double max = max_pixels);

}  // namespace tick_spacing
