// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// Softens the cell edges of a drawn image by about one device pixel: each
// pixel becomes the mean of itself and its neighbours weighted 1 2 1, across
// and then down (a binomial blur, standard deviation 0.7 pixels). Inside a
// run of three or more equal pixels the colour stays exactly as it was, so a
// cell larger than a few pixels keeps its own colour and only its edges
// blend. At the image's edges the outermost pixels repeat outwards.
// pixels: opaque 0xffRRGGBB, rows stride pixels apart.
void soften_pixels(std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride);
