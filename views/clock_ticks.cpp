#include "views/clock_ticks.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace clock_ticks {
namespace {
constexpr std::int64_t second = 1000;
constexpr std::int64_t minute = 60 * second;
constexpr std::int64_t hour = 60 * minute;
constexpr std::int64_t day = 24 * hour;

// Beyond this many ticks the axis would only be a smear of labels: the
// span, not the step, is then wrong.
constexpr int max_ticks = 10'000;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The zone's offset from UTC at a moment, in milliseconds.
std::int64_t offset_ms(const QTimeZone& zone, std::int64_t utc_ms) {
    return std::int64_t(
               zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utc_ms, QTimeZone::utc()))) *
           1000;
}
}  // namespace

std::int64_t step_ms(std::int64_t span_ms, double pixels) {
    if (span_ms == 0 || !(pixels > 0) || !std::isfinite(pixels)) return 0;
    const double span = std::fabs(double(span_ms));
    static const std::int64_t steps[] = {
        second,     2 * second, 5 * second,  10 * second, 15 * second, 30 * second, minute,
        2 * minute, 5 * minute, 10 * minute, 15 * minute, 30 * minute, hour,        2 * hour,
        3 * hour,   6 * hour,   12 * hour,   day,         2 * day,     5 * day};
    for (std::int64_t s : steps)
        if (double(s) / span * pixels >= min_pixels) return s;
    // Days by 1-2-5 decades from here on.
    for (std::int64_t decade = 10 * day;; decade *= 10)
        for (std::int64_t m : {1, 2, 5})
            if (double(m * decade) / span * pixels >= min_pixels || m * decade > span)
                return m * decade;
}

std::vector<ClockTick> ticks(std::int64_t start_ms, std::int64_t end_ms, double pixels,
                             const QTimeZone& zone) {
    const std::int64_t step = step_ms(end_ms - start_ms, pixels);
    if (step == 0) return {};
    const std::int64_t lo = std::min(start_ms, end_ms);
    const std::int64_t hi = std::max(start_ms, end_ms);
    const std::int64_t zone_offset = offset_ms(zone, lo);
    // Multiples of the step on the zone's clock (days on its midnights).
    std::int64_t t = (floor_div(lo + zone_offset - 1, step) + 1) * step;
    const double span = double(end_ms - start_ms);
    const bool crosses_midnight =
        floor_div(lo + zone_offset, day) != floor_div(hi + offset_ms(zone, hi), day);

    std::vector<ClockTick> out;
    std::int64_t last_day = std::numeric_limits<std::int64_t>::min();
    for (; out.size() < size_t(max_ticks); t += step) {
        // Back to UTC with the offset at the tick itself (a change of summer
        // time within the span moves the ticks after it with the clock).
        std::int64_t utc = t - zone_offset;
        utc = t - offset_ms(zone, utc);
        if (utc > hi) break;
        if (utc < lo) continue;
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(utc, zone);
        const std::int64_t tick_day = floor_div(t, day);
        QString label;
        if (step >= day)
            label = when.toString(QStringLiteral("yyyy-MM-dd"));
        else if (crosses_midnight && tick_day != last_day)
            label = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        else
            label = when.toString(QStringLiteral("HH:mm:ss"));
        last_day = tick_day;
        out.push_back({utc, double(utc - start_ms) / span * pixels, label});
    }
    return out;
}

}  // namespace clock_ticks
