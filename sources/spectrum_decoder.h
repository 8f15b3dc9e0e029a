// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>

// Code byte b: exponent e = b / 8, mantissa m = b % 8, magnitude m * 2^e.
// Level = 0.2 * log10(magnitude + 0.1), from a table computed once.
inline constexpr std::uint8_t FRAME_SYNC = 127;

// Linear magnitude m * 2^e of a code byte.
inline double code_magnitude(std::uint8_t code) {
    return std::ldexp(double(code % 8), code / 8);
}

const std::array<double, 256>& level_table();

inline double decode_level(std::uint8_t code) {
    return level_table()[code];
}

// Decodes N code bytes into N levels and centres them: output column k holds
// bin (k + ceil(N/2)) mod N, so the centre frequency lies in the middle.
// out must hold codes.size() values.
void decode_spectrum_frame(std::span<const std::uint8_t> codes, std::span<double> out);
