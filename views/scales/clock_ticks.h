// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

// Ticks on round clock times for a time axis: the axis runs from start_ms at
// pixel 0 to end_ms at pixel `pixels` (UTC milliseconds since 1970; end may
// lie before start, the axis then runs backwards in time). The step is the
// smallest of 1 s, 2 s, 5 s, 10 s, 15 s, 30 s, 1, 2, 5, 10, 15, 30 min, 1, 2,
// 3, 6, 12 h, 1, 2, 5, 10, 20, 50 ... days that puts ticks at least 100
// pixels apart (so about every 100-150 pixels, at most 250 where the steps
// jump by 2.5); a span shorter than that gets 1 s ticks, fewer of them.
// Ticks fall on multiples of the step in the given zone's clock time (a day
// starts at that zone's midnight).
//
// Labels read "HH:MM:SS". When the span crosses a midnight of the zone, the
// first tick and the first tick of each new day carry the date as well
// ("2026-12-16 00:00:00"); with steps of days the labels are dates alone.
struct ClockTick {
    std::int64_t time_ms = 0;
    double pixel = 0;
    QString label;
};

// The clock times of a history's rows as a view keeps them: a ring of
// physical rows in which logical row r (0 the newest) is physical row
// (head + r) % size, and no_time marks a row without a time (never received,
// or loaded from a file).
struct RowTimes {
    static constexpr std::int64_t no_time = std::numeric_limits<std::int64_t>::min();
    std::span<const std::int64_t> ring;
    int head = 0;

    int rows() const { return int(ring.size()); }
    std::int64_t at(int r) const {
        const int p = head + r;
        return ring[size_t(p >= rows() ? p - rows() : p)];
    }
};

// A clock tick on a time axis of rows: y in rows (row r covers r ... r + 1,
// its time stands at its middle, r + 0.5).
struct RowTick {
    double y = 0;
    std::int64_t time_ms = 0;
    QString label;
};

// What a time axis of rows shows in clock time over the rows in view.
struct RowClockAxis {
    bool any_time = false;       // some row in view has a time
    std::vector<RowTick> ticks;  // top (newest) to bottom
    // The parts of the view (y from, to) covered by rows that have a time,
    // top to bottom; the rest keeps the axis' own labels.
    std::vector<std::pair<double, double>> timed;
};

namespace clock_ticks {

inline constexpr double min_pixels = 100;
// Clock ticks of irregular rows closer than this are thinned out; labels
// need about 15 pixels, and regular rows keep their ticks 100 apart.
inline constexpr double min_apart_pixels = 50;

// The step for a span of span_ms (its sign does not matter) over pixels; 0
// when either is not positive.
std::int64_t step_ms(std::int64_t span_ms, double pixels);

// The ticks in time order, none when the span or pixels are 0 or not positive.
// zone: QTimeZone::utc() (the default) or the local zone (QTimeZone::systemTimeZone()).
std::vector<ClockTick> ticks(std::int64_t start_ms, std::int64_t end_ms, double pixels,
                             const QTimeZone& zone = QTimeZone::utc());

// Clock ticks for the rows in view, y0 ... y1 (rows, downward) over `pixels`.
// Rows arrive irregularly, so a round time is placed between the two
// neighbouring rows whose times bracket it, in proportion to where it falls
// between their times. The rows' order is taken as the truth: where a newer
// row's time lies before an older one's the clock was stepped back, no time
// passed between them and no tick goes there (the times above simply start
// again from an earlier hour). The
// step follows the typical interval between neighbouring rows (a gap, such
// as a pause in the stream, does not widen it); ticks closer than
// min_apart_pixels to the one above are left out, so a gap holds one. Labels
// as ticks() gives them, the date on the lowest tick and on the first tick of
// each new day going up, when the rows span a midnight. When rows with a time
// are in view but no round time falls among them, the newest of them gets
// one tick with its exact time ("HH:MM:SS.zzz").
RowClockAxis row_ticks(const RowTimes& times, double y0, double y1, double pixels,
                       const QTimeZone& zone = QTimeZone::utc());

// Which ticks of the axis' own (seconds) labels, at ys in rows, a clock axis
// keeps: those not on rows with a time and at least min_apart_pixels from
// every clock tick. rows_per_pixel is the view's scale.
std::vector<bool> plain_ticks_kept(const RowClockAxis& axis, std::span<const double> ys,
                                   double rows_per_pixel);

// A row's exact time for a readout: "2026-12-15 17:56:03.120".
QString exact_text(std::int64_t time_ms, const QTimeZone& zone = QTimeZone::utc());

}  // namespace clock_ticks
