// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace colormap_tables {
// Entries are 0xRRGGBB, starting at the gradient's low end; from_table() adds the alpha byte and
// spaces them evenly over 0 to 1.
extern const std::array<std::uint32_t, 256> viridis;
extern const std::array<std::uint32_t, 256> inferno;
extern const std::array<std::uint32_t, 256> magma;
extern const std::array<std::uint32_t, 256> plasma;
extern const std::array<std::uint32_t, 256> cividis;
extern const std::array<std::uint32_t, 256> turbo;
}  // namespace colormap_tables
