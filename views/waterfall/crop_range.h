// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

#include "common/viewer_parameters.h"

// A rectangle of the 2D view: x in bins from the centre, y in rows (downward).
struct ViewBox {
    double x0, x1, y0, y1;
};

// The band f1 ... f2 (kHz) and span t1 ... t2 (s) typed into the crop fields,
// as a view box; nothing when a field is not a number or the box is refused
// (it needs f1 < f2 and 0 <= t1 < t2). Bounds are not checked against the
// history: a wider box shows empty margins. Non-finite values are refused
// because a view limit cannot be infinite.
std::optional<ViewBox> crop_view_box(const QString& f1, const QString& f2, const QString& t1,
                                     const QString& t2, const ViewerParameters& p);

// The whole history: x -N/2 ... N/2, y 0 ... D.
ViewBox full_view_box(const ViewerParameters& p);

// What Reset writes into the four crop fields for the current parameters.
struct CropTexts {
    QString f1, f2, t1, t2;
};
CropTexts reset_crop_texts(const ViewerParameters& p);

inline const QString crop_refused_title = QStringLiteral("Invalid value");
inline const QString crop_refused_text =
    QStringLiteral("Entered values must be floats and must meet these requirements: ") +
    QLatin1Char('\n') + QString::fromUtf8("f\u2081 < f\u2082 and 0 <= t\u2081 < t\u2082");
// A box that meets the rules but that the axes cannot take (too wide, too
// narrow or too far out for the plot's arithmetic).
inline const QString crop_unshowable_text = QStringLiteral(
    "The entered band or span is too large or too small to show. Enter a "
    "narrower band or a longer span.");
