// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "views/scales/frequency_labels.h"

// Up to four markers on the spectrum trace, each standing on a bin. A new
// marker takes the lowest free number, so removing marker 2 leaves 1, 3 and
// 4 where they are. Slots are numbered 0 ... 3 here and shown as M1 ... M4.
class TraceMarkers {
  public:
    static constexpr int max_markers = 4;

    // The slot of the new marker, or nothing when all four are placed.
    std::optional<int> add(int bin);
    void move(int slot, int bin);
    void remove(int slot);
    void clear() { bins_.fill(-1); }

    bool placed(int slot) const { return bins_[size_t(slot)] >= 0; }
    int bin(int slot) const { return bins_[size_t(slot)]; }
    int count() const;

    // The placed marker whose bin centre lies nearest to view x, at most
    // max_distance away (x and distance in bins, as view x minus the bins'
    // offset); nothing when none is that close.
    std::optional<int> nearest(double bin_x, double max_distance) const;

  private:
    std::array<int, max_markers> bins_{-1, -1, -1, -1};
};

// What a marker shows: its frequency (kHz) and level (dB).
struct MarkerReading {
    double frequency = 0;
    double level = 0;
};

// "M1: 1200.00 kHz, 1.53 dB"; markers 2 ... 4 add their difference to marker
// 1 when it is placed: "M2: 1500.00 kHz, 0.80 dB (Δf 300.00 kHz, ΔA -0.73 dB)".
// Two decimals, as the cursor readout; a missing level reads "nan". With
// absolute frequencies the marker's own frequency reads centre + offset in
// their format ("M1: 101.20 MHz, 1.53 dB"); the difference stays in kHz.
QString marker_text(int slot, const MarkerReading& m,
                    const std::optional<MarkerReading>& first = std::nullopt,
                    const std::optional<AbsoluteFrequency>& absolute = std::nullopt);
