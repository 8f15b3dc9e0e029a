// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string_view>

#include "common/viewer_parameters.h"
#include "history/waterfall_buffer.h"

// The CSV waterfall file. The header line holds six name-value pairs (length N,
// depth D, period, amplitude minimum and maximum, frequency offset) followed by
// "None" cells up to N cells; then D lines of N cells, history row 0 (newest)
// first, each cell in the real-number text form, "nan" for no value.
//
// A length below 12 cannot hold the twelve header cells: the header is written
// with all twelve anyway, so it then has more cells than the data lines, and
// the reader takes that.

// Writes p and h (laid out as p's D x N; cells h lacks are "nan") through a
// temporary file, so a failed write leaves the old file as it was. In a folder
// where no temporary file may be created, a writable file is overwritten in place.
bool write_csv(const QString& path, const ViewerParameters& p, const WaterfallBuffer& h,
               QString* error);

struct LoadedWaterfall {
    ViewerParameters params;  // the connection texts as they were, the rest from the file
    WaterfallBuffer history;
};

// Called now and then with the share of the text read so far (0 ... 1);
// returning false cancels the load.
using LoadProgress = std::function<bool(double fraction)>;

// Reads a CSV waterfall file. Each line loses everything from the first "#"
// and its surrounding spaces; empty lines are skipped; a cell that does not
// read as a number becomes NaN. N, D and the period are the header's cells 2,
// 4 and 6 cut toward zero; the history takes the first D data lines, padding
// missing rows and cells with NaN and cutting longer rows to N.
// Refused (nullopt, *error says why): a file that cannot be read, a header
// with fewer than twelve cells, N, D or the period not a positive number or
// beyond the limits of the history and the timers, or no data line. A cancel
// through progress also gives nullopt, with *error empty.
std::optional<LoadedWaterfall> read_csv(const QString& path, const ViewerParameters& current,
                                        QString* error, const LoadProgress& progress = {});

// The same on text already in memory.
std::optional<LoadedWaterfall> parse_csv(std::string_view text, const ViewerParameters& current,
                                         QString* error, const LoadProgress& progress = {});
