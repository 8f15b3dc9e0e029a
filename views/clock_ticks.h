#pragma once

#include <QString>
#include <QTimeZone>
#include <cstdint>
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

namespace clock_ticks {

inline constexpr double min_pixels = 100;

// The step for a span of span_ms (its sign does not matter) over pixels; 0
// when either is not positive.
std::int64_t step_ms(std::int64_t span_ms, double pixels);

// The ticks in time order, none when the span or pixels are 0 or not positive.
// zone: QTimeZone::utc() (the default) or the local zone (QTimeZone::systemTimeZone()).
std::vector<ClockTick> ticks(std::int64_t start_ms, std::int64_t end_ms, double pixels,
                             const QTimeZone& zone = QTimeZone::utc());

}  // namespace clock_ticks
