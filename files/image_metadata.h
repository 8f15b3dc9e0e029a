// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <utility>

#include "common/viewer_parameters.h"
#include "history/waterfall_buffer.h"

// The texts an exported image carries, so that a picture says when it was
// taken and how: the clock time of the newest row and of the oldest row that
// has one (UTC, ISO 8601, "none" when no row has a time, as after a load),
// the parameters under the CSV header's names, the centre frequency when one
// is known, and all of them again as "name: value" lines under "Description",
// the one text every format keeps (TIFF keeps nothing else).
using ImageTexts = QList<std::pair<QString, QString>>;
ImageTexts image_texts(const ViewerParameters& p, const WaterfallBuffer& history,
                       double centre_frequency_hz);

// UTC milliseconds as "2026-12-15T17:56:03.123Z".
QString iso_utc(std::int64_t time_ms);
