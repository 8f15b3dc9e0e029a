// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/scales/clock_ticks.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "history/waterfall_buffer.h"

static_assert(RowTimes::no_time == WaterfallBuffer::no_time);

namespace clock_ticks {
namespace {
constexpr std::int64_t second = 1000;
constexpr std::int64_t minute = 60 * second;
constexpr std::int64_t hour = 60 * minute;
constexpr std::int64_t day = 24 * hour;

// Beyond this many ticks the axis would only be a smear of labels: the
// span, not the step, is then wrong.
constexpr int max_ticks = 10'000;
// Spans beyond this (some 30 000 years) are not a clock's; kept finite so
// the steps' search ends well inside 64 bits.
constexpr std::int64_t max_span = std::int64_t{1} << 50;
// Neighbouring rows sampled for the typical interval between rows.
constexpr int interval_samples = 1024;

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

QString label_of(std::int64_t utc_ms, std::int64_t step, bool with_date, const QTimeZone& zone) {
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(utc_ms, zone);
    if (step >= day) return when.toString(QStringLiteral("yyyy-MM-dd"));
    if (with_date) return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return when.toString(QStringLiteral("HH:mm:ss"));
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
        const std::int64_t tick_day = floor_div(t, day);
        const bool with_date = crosses_midnight && tick_day != last_day;
        last_day = tick_day;
        out.push_back(
            {utc, double(utc - start_ms) / span * pixels, label_of(utc, step, with_date, zone)});
    }
    return out;
}

RowClockAxis row_ticks(const RowTimes& times, double y0, double y1, double pixels,
                       const QTimeZone& zone) {
    RowClockAxis out;
    const int depth = times.rows();
    if (depth == 0 || !(y1 > y0) || !std::isfinite(y0) || !std::isfinite(y1) || !(pixels > 0) ||
        !std::isfinite(pixels))
        return out;
    // Rows whose cells reach into the view, first ... last - 1.
    const int first = int(std::clamp(std::floor(y0), 0.0, double(depth)));
    const int last = int(std::clamp(std::ceil(y1), 0.0, double(depth)));
    std::int64_t lo = std::numeric_limits<std::int64_t>::max();
    std::int64_t hi = std::numeric_limits<std::int64_t>::min();
    int newest = -1;
    for (int r = first; r < last; ++r) {
        const std::int64_t t = times.at(r);
        if (t == RowTimes::no_time) continue;
        if (newest < 0) newest = r;
        lo = std::min(lo, t);
        hi = std::max(hi, t);
        const double top = std::max(double(r), y0), bottom = std::min(double(r + 1), y1);
        if (!out.timed.empty() && out.timed.back().second == top)
            out.timed.back().second = bottom;
        else
            out.timed.emplace_back(top, bottom);
    }
    if (newest < 0) return out;
    out.any_time = true;

    // One row beyond each edge: a round time between it and the edge row
    // may lie inside the view.
    const int from = std::max(first - 1, 0);
    const int to = std::min(last + 1, depth);
    for (int r : {from, to - 1})
        if (const std::int64_t t = times.at(r); t != RowTimes::no_time) {
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }

    // The typical interval between neighbouring rows (the median of a sample).
    std::vector<double> intervals;
    const int pairs = to - 1 - from;
    const int stride = std::max(1, pairs / interval_samples);
    for (int r = from; r + 1 < to; r += stride) {
        const std::int64_t a = times.at(r), b = times.at(r + 1);
        if (a != RowTimes::no_time && b != RowTimes::no_time)
            intervals.push_back(std::fabs(double(a) - double(b)));
    }
    double per_row = 0;
    if (!intervals.empty()) {
        auto middle = intervals.begin() + std::ptrdiff_t(intervals.size() / 2);
        std::nth_element(intervals.begin(), middle, intervals.end());
        per_row = *middle;
    }
    // Rows in bursts (most intervals 0): the whole span sets the step.
    if (per_row == 0) per_row = (double(hi) - double(lo)) / (last - first);
    const double span = std::min(per_row * (y1 - y0), double(max_span));
    std::int64_t step = step_ms(std::int64_t(span), pixels);
    if (step == 0) step = second;

    const double min_rows = min_apart_pixels * (y1 - y0) / pixels;
    const std::int64_t offset_lo = offset_ms(zone, lo);
    const bool one_offset = offset_lo == offset_ms(zone, hi);
    double last_y = -std::numeric_limits<double>::infinity();
    for (int r = from; r + 1 < to && out.ticks.size() < size_t(max_ticks); ++r) {
        // Between the middles of rows r and r + 1.
        const double top = r + 0.5;
        if (top > y1) break;
        if (top + 1 < y0 || top + 1 < last_y + min_rows) continue;
        // Time runs from the older row b to the newer a; where it runs back,
        // the clock was stepped and no time passed between the two rows.
        const std::int64_t a = times.at(r), b = times.at(r + 1);
        if (a == RowTimes::no_time || b == RowTimes::no_time || a <= b) continue;
        const std::int64_t offset = one_offset ? offset_lo : offset_ms(zone, b);
        // y = top + (a - T) / (a - b) for the times T from a down to b.
        const double a_minus_b = double(a) - double(b);
        // Every so many steps, so that kept ticks stay min_rows apart; a
        // stride beyond the pair's times leaves it one tick.
        const double rows_per_step = double(step) / a_minus_b;
        const double stride = std::max(1.0, std::ceil(min_rows / rows_per_step)) * double(step);
        const std::int64_t increment =
            stride > a_minus_b ? std::numeric_limits<std::int64_t>::max() : std::int64_t(stride);
        const double start_y = std::max({y0, last_y + min_rows, top});
        if (start_y > top + 1) continue;
        // The time at start_y, and the first round time at or before it.
        const double t_start =
            std::clamp(double(a) - (start_y - top) * a_minus_b, double(b), double(a));
        std::int64_t t =
            floor_div(std::int64_t(std::floor(t_start)) + offset, step) * step - offset;
        while (t >= b) {
            const double y = top + (double(a) - double(t)) / a_minus_b;
            if (y > y1) break;
            out.ticks.push_back({y, t, QString()});
            last_y = y;
            if (double(increment) > double(t) - double(b) || out.ticks.size() >= size_t(max_ticks))
                break;
            t -= increment;
        }
    }

    const bool crosses_midnight =
        floor_div(lo + offset_lo, day) != floor_div(hi + offset_ms(zone, hi), day);
    if (out.ticks.empty()) {
        const double y = std::clamp(newest + 0.5, y0, y1);
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(times.at(newest), zone);
        out.ticks.push_back(
            {y, times.at(newest),
             when.toString(crosses_midnight ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                            : QStringLiteral("HH:mm:ss.zzz"))});
        return out;
    }
    // Dates going up the axis, as time goes on.
    std::int64_t last_day = std::numeric_limits<std::int64_t>::min();
    for (auto tick = out.ticks.rbegin(); tick != out.ticks.rend(); ++tick) {
        const std::int64_t offset = one_offset ? offset_lo : offset_ms(zone, tick->time_ms);
        const std::int64_t tick_day = floor_div(tick->time_ms + offset, day);
        tick->label = label_of(tick->time_ms, step, crosses_midnight && tick_day != last_day, zone);
        last_day = tick_day;
    }
    return out;
}

std::vector<bool> plain_ticks_kept(const RowClockAxis& axis, std::span<const double> ys,
                                   double rows_per_pixel) {
    std::vector<bool> kept(ys.size(), true);
    const double min_rows = min_apart_pixels * std::fabs(rows_per_pixel);
    for (size_t i = 0; i < ys.size(); ++i) {
        const double y = ys[i];
        // Edges of rows with a time are theirs too (the history's last edge).
        for (const auto& [top, bottom] : axis.timed)
            if (y >= top && y <= bottom) kept[i] = false;
        for (const RowTick& t : axis.ticks)
            if (std::fabs(t.y - y) < min_rows) kept[i] = false;
    }
    return kept;
}

QString exact_text(std::int64_t time_ms, const QTimeZone& zone) {
    return QDateTime::fromMSecsSinceEpoch(time_ms, zone)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

}  // namespace clock_ticks
