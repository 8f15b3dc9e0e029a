// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/trace/marker_table.h"

#include <algorithm>

MarkerTable::MarkerTable(QCustomPlot* plot) : QCPLayoutElement(plot) {
    font_ = plot->font();
    font_.setPointSizeF(8);
    line_height_ = QFontMetrics(font_).height();
    setMargins(QMargins(0, 2, 0, 2));
}

// The image is rendered again for any new text, but the result is true only for a new line count:
// changing one of three lines returns false.
bool MarkerTable::set_lines(const QStringList& lines) {
    if (lines == lines_) return false;
    const bool resized = lines.size() != lines_.size();
    lines_ = lines;
    const QFontMetrics fm(font_);
    // Starting at 1 keeps the image from having zero width when there are no lines or only empty
    // ones.
    int width = 1;
    for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
    const double scale = parentPlot() ? parentPlot()->devicePixelRatioF() : 1.0;
    // Sized in device pixels: 120 x 30 at ratio 2 makes 240 x 60, which the ratio set below shows
    // at 120 x 30 again.
    image_ = QImage(QSize(width, std::max(1, int(lines.size()) * line_height_)) * scale,
                    QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(scale);
    image_.fill(Qt::transparent);
    QPainter p(&image_);
    p.setFont(font_);
    p.setPen(Qt::white);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QPointF(0, i * line_height_ + fm.ascent()), lines[i]);
    return resized;
}

void MarkerTable::draw(QCPPainter* painter) {
    if (!lines_.isEmpty()) painter->drawImage(rect().topLeft(), image_);
}

QSize MarkerTable::minimumOuterSizeHint() const {
    return QSize(0, int(lines_.size()) * line_height_ + margins().top() + margins().bottom());
}

// The same height as the minimum, so the layout can stretch the row sideways only.
QSize MarkerTable::maximumOuterSizeHint() const {
    return QSize(QWIDGETSIZE_MAX, minimumOuterSizeHint().height());
}

void MarkerTable::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    painter->setAntialiasing(false);
}
