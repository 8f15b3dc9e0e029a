// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "sources/spectrum_decoder.h"

// Inverse of the wire code byte: b carries exponent e = b / 8 and mantissa
// m = b % 8, magnitude m * 2^e (no hidden bit, so several bytes share a value).

// The code byte whose magnitude is nearest to magnitude (in linear terms; a
// tie goes to the smaller one). Zero, negative values and NaN give 0, values
// beyond the largest magnitude give 255.
std::uint8_t encode_magnitude(double magnitude);
