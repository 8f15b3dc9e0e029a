// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/surface/label_atlas.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

// Draws the texts into one image in two passes: the first measures each text and adds up the image
// size, the second paints each into its own cell, top to bottom. Entries keep the order of the
// texts, so an index means the same text in both. Without texts the image stays null.
LabelAtlas LabelAtlas::build(const std::vector<SceneText>& texts, const QFont& tick_font,
                             const QFont& title_font, qreal dpr) {
    LabelAtlas atlas;
    if (texts.empty()) return atlas;
    // Laid out as text centred in a box around the anchor, as a painter would.
    const QRectF box(-200, -50, 400, 100);
    std::vector<QRectF> bounds, inks;
    int width = 1, height = 0;
    for (const auto& t : texts) {
        const QFont& font = t.kind == SceneText::Kind::title ? title_font : tick_font;
        const QFontMetricsF metrics(font);
        const QRectF r = metrics.boundingRect(box, Qt::AlignCenter, t.text);
        bounds.push_back(r);
        // The glyphs sit on the baseline, one ascent below the top of the
        // text's box: what another text must not cover.
        inks.push_back(metrics.tightBoundingRect(t.text)
                           .translated(r.left(), r.top() + metrics.ascent())
                           .translated(-r.center()));
        // The 2 extra pixels leave a margin around the text: 30.2 wide at a ratio of 1.5 is 45.3,
        // so 46 + 2 = 48. The second pass must compute the same sizes, or cells would run past the
        // image.
        width = std::max(width, int(std::ceil(r.width() * dpr)) + 2);
        height += int(std::ceil(r.height() * dpr)) + 2;
    }
    atlas.image = QImage(width, std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    atlas.image.fill(Qt::transparent);
    QPainter painter(&atlas.image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    int y = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        const QRectF& r = bounds[i];
        const int w = int(std::ceil(r.width() * dpr)) + 2;
        const int h = int(std::ceil(r.height() * dpr)) + 2;
        painter.save();
        // The last transform applies first: the text's centre moves to the origin, is scaled to
        // device pixels, then lands in the middle of its cell.
        painter.translate(w / 2.0, y + h / 2.0);
        painter.scale(dpr, dpr);
        painter.translate(-r.center());
        painter.setFont(texts[i].kind == SceneText::Kind::title ? title_font : tick_font);
        painter.drawText(box, Qt::AlignCenter, texts[i].text);
        painter.restore();
        atlas.entries.push_back({QRect(0, y, w, h), inks[i]});
        y += h;
    }
    return atlas;
}
