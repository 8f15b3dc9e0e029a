// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QRectF>
#include <vector>

// Where the 3D view's texts go on screen, so that none covers another. Each
// text starts centred on its anchor (the projected scene point) and may be
// moved away from the box along its outward direction, a few pixels at a
// time, to a free place:
// - the two end labels of each axis are placed first and are always drawn
//   (should no free place be found, at their anchor); when piled on each
//   other they also try moving along their axis, away from its middle;
// - the other tick labels follow and are left out when no free place lies
//   within about a label's height of the anchor;
// - the axis titles come last and are always drawn, moved as far as it takes
//   to clear the tick labels (they are placed, never the cause of a tick
//   label left out).
class LabelLayout {
  public:
    enum class Role { axis_end, tick, title };
    struct Text {
        Role role = Role::tick;
        QPointF anchor;   // in view pixels; not finite: not drawn (behind the camera)
        QRectF ink;       // the glyphs' box, relative to the text's centre
        QPointF outward;  // unit screen direction away from the box; (0, 0): none
        QPointF along;    // unit screen direction of the axis away from its middle (ends)
    };
    struct Place {
        bool shown = false;
        QPointF centre;  // of the text, in view pixels
    };

    // view: the drawing area; places that leave it are taken only as a last resort.
    static std::vector<Place> place(const std::vector<Text>& texts, const QRectF& view);
};
