// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/trace/trace_markers.h"

#include <cmath>

#include "views/waterfall/readout_text.h"

std::optional<int> TraceMarkers::add(int bin) {
    // Searching upwards hands out the lowest free number: with markers 1 and 3 placed, the next
    // one becomes marker 2.
    for (int s = 0; s < max_markers; ++s)
        if (!placed(s)) {
            bins_[size_t(s)] = bin;
            return s;
        }
    return std::nullopt;
}

void TraceMarkers::move(int slot, int bin) {
    // An empty slot stays empty, so only add can place a marker.
    if (placed(slot)) bins_[size_t(slot)] = bin;
}

void TraceMarkers::remove(int slot) {
    bins_[size_t(slot)] = -1;
}

int TraceMarkers::count() const {
    int n = 0;
    // Each comparison adds 1 for a placed marker and 0 for the -1 of an empty slot.
    for (int b : bins_) n += b >= 0;
    return n;
}

std::optional<int> TraceMarkers::nearest(double bin_x, double max_distance) const {
    std::optional<int> best;
    double best_distance = max_distance;
    for (int s = 0; s < max_markers; ++s) {
        if (!placed(s)) continue;
        const double d = std::fabs(bin(s) + 0.5 - bin_x);
        // Starting from max_distance makes the limit inclusive. On equal distances the higher slot
        // wins, so of two markers on one bin the later number is found.
        if (d <= best_distance) {
            best = s;
            best_distance = d;
        }
    }
    return best;
}

QString marker_text(int slot, const MarkerReading& m, const std::optional<MarkerReading>& first,
                    const std::optional<AbsoluteFrequency>& absolute) {
    // The absolute format is given the offset in Hz, hence the factor 1000 on kHz.
    const QString f = absolute ? absolute->text(m.frequency * 1000.0)
                               : two_decimals(m.frequency) + QStringLiteral(" kHz");
    QString text = QStringLiteral("M%1: %2, %3 dB").arg(slot + 1).arg(f, two_decimals(m.level));
    // Marker 1 gets no difference, even though callers may pass its own reading as first.
    if (slot > 0 && first)
        text += QString::fromUtf8(" (\u0394f %1 kHz, \u0394A %2 dB)")
                    .arg(two_decimals(m.frequency - first->frequency),
                         two_decimals(m.level - first->level));
    return text;
}
