// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/trace/trace_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double no_value = std::numeric_limits<double>::quiet_NaN();
}

TraceStatistics::TraceStatistics(int bins) {
    // Called here so that weight_ is derived from tau_ before the first row; until then it is 0,
    // which would freeze the average at its first value.
    set_time_constant(default_time_constant);
    reset(bins);
}

void TraceStatistics::reset(int bins) {
    const size_t n = size_t(std::max(bins, 0));
    max_.assign(n, no_value);
    min_.assign(n, no_value);
    avg_.assign(n, no_value);
    rows_ = 0;
}

void TraceStatistics::set_time_constant(double rows) {
    // NaN and infinity fall back to the default of 10 rows, giving a weight of about 0.095; the
    // floor of 1 row caps it at about 0.632.
    tau_ = std::isfinite(rows) ? std::max(rows, 1.0) : default_time_constant;
    weight_ = 1.0 - std::exp(-1.0 / tau_);
}

void TraceStatistics::add_row(std::span<const double> row) {
    if (row.size() != max_.size()) reset(int(row.size()));
    const double w = weight_;
    const size_t n = row.size();
    // Taken only after the possible reset above, which can move the vectors' storage.
    double* mx = max_.data();
    double* mn = min_.data();
    double* av = avg_.data();
    for (size_t i = 0; i < n; ++i) {
        const double v = row[i];
        if (std::isnan(v)) continue;
        // NaN compares false: the first value replaces the empty hold.
        mx[i] = !(mx[i] >= v) ? v : mx[i];
        mn[i] = !(mn[i] <= v) ? v : mn[i];
        // The first finite value seeds the average: -80 then -70 at weight 0.095 gives -79.05.
        if (std::isfinite(v)) av[i] = std::isnan(av[i]) ? v : av[i] + w * (v - av[i]);
    }
    ++rows_;
}
