#pragma once

#include <QString>
#include <optional>

#include "common/viewer_parameters.h"
#include "history/waterfall_buffer.h"

// printf's "%0.2f", except that NaN always reads "nan".
QString two_decimals(double v);

// The cursor readout for the view point (x, y): x in bins from the centre,
// y in rows. Nothing when the point lies outside the history's cells
// (-N/2 <= x < N/2 and 0 <= y < D); the title then keeps its last text.
std::optional<QString> readout_text(double x, double y, const ViewerParameters& p,
                                    const WaterfallBuffer& history);
