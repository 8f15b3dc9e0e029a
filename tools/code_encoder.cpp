// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/code_encoder.h"

#include <cmath>

// Every magnitude from 4 up is m * 2^e with m in 4 ... 7, and that (e, m) is
// its smallest code; below 4 the codes 0 ... 3 are the magnitudes themselves.
// So the nearest code comes from the exponent of the value, with no search:
// this runs for every bin of every frame the server sends.
std::uint8_t encode_magnitude(double magnitude) {
    if (!(magnitude > 0.5)) return 0;  // also NaN; a tie goes to the smaller
    if (magnitude >= 7 * 0x1p31) return 255;
    if (magnitude <= 3.5) return std::uint8_t(std::ceil(magnitude - 0.5));
    if (magnitude < 4) return 4;
    int k = 0;
    std::frexp(magnitude, &k);  // magnitude in [2^(k-1), 2^k)
    const int e = k - 3;        // magnitude / 2^e in [4, 8)
    const double scaled = std::ldexp(magnitude, -e);
    int m = int(scaled);
    if (scaled - m > 0.5) ++m;  // exact: scaling by a power of two loses nothing
    if (m == 8) return std::uint8_t((e + 1) * 8 + 4);
    return std::uint8_t(e * 8 + m);
}
