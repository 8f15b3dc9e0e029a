// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>
#include <vector>

// Tapers applied to each block of samples before the FFT. Both are the
// periodic forms (period N, not N - 1), as suits spectral analysis: the block
// is one period of a signal that repeats.
enum class WindowKind { hann, blackman_harris };

std::optional<WindowKind> window_kind_from_name(std::string_view name);
const char* window_kind_name(WindowKind kind);

// The n window weights; n = 1 gives {1} (a single sample is left as it is).
std::vector<double> make_window(WindowKind kind, int n);
