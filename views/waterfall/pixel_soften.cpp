// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/waterfall/pixel_soften.h"

#include <algorithm>
#include <vector>

namespace {
// (a + 2 b + c) / 4 per channel, rounded, two channels at a time: red and
// blue sit 16 bits apart, so their sums (at most 1020) cannot run into each
// other.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const std::uint32_t rb = (a & 0xff00ffu) + 2 * (b & 0xff00ffu) + (c & 0xff00ffu) + 0x00020002u;
    const std::uint32_t g = (a & 0xff00u) + 2 * (b & 0xff00u) + (c & 0xff00u) + 0x200u;
    return 0xff000000u | ((rb >> 2) & 0xff00ffu) | ((g >> 2) & 0xff00u);
}
}  // namespace

void soften_pixels(std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride) {
    if (width <= 0 || height <= 0) return;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = pixels + y * stride;
        std::uint32_t left = row[0];
        for (int x = 0; x < width; ++x) {
            const std::uint32_t here = row[x];
            row[x] = mix(left, here, x + 1 < width ? row[x + 1] : here);
            left = here;
        }
    }
    // Down: each row needs the row above as it was before it was softened.
    std::vector<std::uint32_t> above(pixels, pixels + width), here(size_t(width), 0);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = pixels + y * stride;
        std::copy(row, row + width, here.begin());
        const std::uint32_t* below = y + 1 < height ? row + stride : here.data();
        for (int x = 0; x < width; ++x) row[x] = mix(above[size_t(x)], here[size_t(x)], below[x]);
        above.swap(here);
    }
}
