// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>
#include <vector>

#include "views/surface/scene_geometry.h"

class QFont;

// The scene's texts drawn once into one image, so that each frame draws them
// as textured quads instead of laying out text again.
struct LabelAtlas {
    struct Entry {
        QRect rect;  // in image pixels; the text is centred in it
        QRectF ink;  // the glyphs' box relative to the text's centre, in view pixels
    };
    QImage image;  // premultiplied; the texts stacked one under another
    std::vector<Entry> entries;

    // Ticks and titles in their fonts, at the given device pixel ratio.
    static LabelAtlas build(const std::vector<SceneText>& texts, const QFont& tick_font,
                            const QFont& title_font, qreal device_pixel_ratio);
};
