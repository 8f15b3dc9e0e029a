// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/spectrum_decoder.h"

#include <cmath>

const std::array<double, 256>& level_table() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int b = 0; b < 256; ++b) {
            t[size_t(b)] = 0.2 * std::log10(code_magnitude(std::uint8_t(b)) + 0.1);
        }
        return t;
    }();
    return table;
}

void decode_spectrum_frame(std::span<const std::uint8_t> codes, std::span<double> out) {
    const auto& table = level_table();
    const size_t n = codes.size();
    const size_t shift = (n + 1) / 2;  // ceil(N/2)
    // Column k <- bin (k + shift) mod n: first the upper bins, then the lower ones.
    const size_t upper = n - shift;
    for (size_t k = 0; k < upper; ++k) out[k] = table[codes[k + shift]];
    for (size_t k = upper; k < n; ++k) out[k] = table[codes[k - upper]];
}
