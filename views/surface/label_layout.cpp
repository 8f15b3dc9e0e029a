// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/surface/label_layout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double step_px = 2;
constexpr double gap_px = 1;  // kept clear around each text's glyphs

bool finite(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

QRectF ink_at(const LabelLayout::Text& t, const QPointF& centre) {
    return t.ink.translated(centre).adjusted(-gap_px, -gap_px, gap_px, gap_px);
}

}  // namespace

std::vector<LabelLayout::Place> LabelLayout::place(const std::vector<Text>& texts,
                                                   const QRectF& view) {
    std::vector<Place> places(texts.size());
    std::vector<QRectF> taken;
    const auto free = [&](const QRectF& box) {
        for (const QRectF& t : taken)
            if (t.intersects(box)) return false;
        return true;
    };
    // The nearest free place on the text's paths, up to `reach` pixels away.
    const auto find = [&](const Text& t, double reach, const std::vector<QPointF>& paths,
                          QPointF& at) {
        for (double d = 0; d <= reach; d += step_px)
            for (const QPointF& dir : paths) {
                if (d > 0 && dir.isNull()) continue;
                const QPointF c = t.anchor + dir * d;
                const QRectF box = ink_at(t, c);
                if (d > 0 && !view.contains(box)) continue;
                if (free(box)) {
                    at = c;
                    return true;
                }
            }
        return false;
    };
    const auto put = [&](size_t i, const QPointF& at) {
        places[i] = {true, at};
        taken.push_back(ink_at(texts[i], at));
    };

    for (Role role : {Role::axis_end, Role::tick, Role::title})
        for (size_t i = 0; i < texts.size(); ++i) {
            const Text& t = texts[i];
            if (t.role != role || !finite(t.anchor)) continue;
            const double height = t.ink.height() + 2 * gap_px;
            QPointF at = t.anchor;
            const QPointF& u = t.outward;
            switch (role) {
                case Role::axis_end:
                    // Outward, then along the axis away from its middle.
                    find(t, 3 * height, {u, t.along, t.along + u, t.along - u}, at);
                    put(i, at);  // at its anchor when nothing is free
                    break;
                case Role::tick:
                    if (find(t, height, {u}, at)) put(i, at);
                    break;
                case Role::title: {
                    // Any way will do for a title, into the box last: where
                    // the view's edge stops it outward, beside its axis.
                    const QPointF across(-u.y(), u.x());
                    find(t, std::max(view.width(), view.height()), {u, across, -across, -u}, at);
                    put(i, at);
                    break;
                }
            }
        }
    return places;
}
