// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGui/qrgb.h>
#include <QRect>
#include <array>
#include <bit>
#include <cstdint>

// Everything the picture of the 2D data area depends on: the axis ranges,
// the pixels drawn and the axis rect that clips them, the device pixel
// ratio, the data and the colours. The plot draws the picture again when
// the key it was drawn with differs from the state now; nothing has to
// remember to mark it stale. Reals compare by their bits, so a NaN level
// equals itself and an unchanged state never draws again.
struct ViewKey {
    std::array<double, 8> reals{};  // x range, y range, levels, x offset, pixel ratio
    QRect region, clip;
    std::uint64_t data = 0, colours = 0;
    QRgb no_value = 0, background = 0;
    bool smooth = false;

    friend bool operator==(const ViewKey& a, const ViewKey& b) {
        for (size_t i = 0; i < a.reals.size(); ++i)
            if (std::bit_cast<std::uint64_t>(a.reals[i]) !=
                std::bit_cast<std::uint64_t>(b.reals[i]))
                return false;
        return a.region == b.region && a.clip == b.clip && a.data == b.data &&
               a.colours == b.colours && a.no_value == b.no_value && a.background == b.background &&
               a.smooth == b.smooth;
    }
};
