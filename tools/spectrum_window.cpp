// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/spectrum_window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::optional<WindowKind> window_kind_from_name(std::string_view name) {
    if (name == "hann") return WindowKind::hann;
    if (name == "blackman-harris") return WindowKind::blackman_harris;
    return std::nullopt;
}

const char* window_kind_name(WindowKind kind) {
    return kind == WindowKind::hann ? "hann" : "blackman-harris";
}

std::vector<double> make_window(WindowKind kind, int n) {
    // A single sample needs this case: the Hann formula gives 0 at i = 0 and would erase it. A
    // negative n gives an empty window.
    if (n <= 1) return std::vector<double>(std::size_t(std::max(n, 0)), 1.0);
    std::vector<double> w(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Dividing by n, not n - 1, makes the window periodic: Hann with n = 4 gives 0, 0.5, 1,
        // 0.5, and the next 0 would belong to the following period.
        const double x = 2 * std::numbers::pi * i / n;
        if (kind == WindowKind::hann) {
            w[std::size_t(i)] = 0.5 - 0.5 * std::cos(x);
        } else {
            // Four-term Blackman-Harris: side lobes below -92 dB.
            w[std::size_t(i)] = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) -
                                0.01168 * std::cos(3 * x);
        }
    }
    return w;
}
