// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/scales/clock_ticker.h"

#include "views/scales/scaled_ticker.h"

// Builds the axis' ticks in two passes: the seconds ticker fills the outputs first, then, if a row
// in view has a time, generate() merges clock ticks into them. The rows are fetched anew through
// times_ on each call, and generated_ is told last, once the outputs are set.
ClockTicker::ClockTicker(QSharedPointer<ScaledTicker> seconds, std::function<RowTimes()> times,
                         std::function<void(bool)> generated)
    : seconds_(std::move(seconds)), times_(std::move(times)), generated_(std::move(generated)) {}

void ClockTicker::generate(const QCPRange& range, const QLocale& locale, QChar formatChar,
                           int precision, QVector<double>& ticks, QVector<double>* subTicks,
                           QVector<QString>* tickLabels) {
    QVector<QString> plain_labels;
    // Labels are requested even when tickLabels is null, because the merge below reads one per
    // tick.
    seconds_->generate(range, locale, formatChar, precision, ticks, subTicks, &plain_labels);
    const double length = seconds_->axis_length();
    const RowClockAxis axis =
        clock_ticks::row_ticks(times_(), range.lower, range.upper, length, zone_);
    any_time_ = axis.any_time;
    if (any_time_) {
        // Must run before ticks is replaced, since kept[i] refers to the seconds tick at index i.
        // With 200 rows over 400 pixels the scale is 0.5, so seconds ticks less than 25 rows from
        // a clock tick go.
        const auto kept = clock_ticks::plain_ticks_kept(
            axis, std::span<const double>(ticks.constData(), size_t(ticks.size())),
            length > 0 ? range.size() / length : 0.0);
        QVector<double> merged;
        QVector<QString> labels;
        for (const RowTick& t : axis.ticks) {
            merged << t.y;
            labels << t.label;
        }
        for (qsizetype i = 0; i < ticks.size(); ++i)
            if (kept[size_t(i)]) {
                merged << ticks[i];
                labels << plain_labels[i] + u' ' + plain_unit_;
            }
        ticks = std::move(merged);
        plain_labels = std::move(labels);
        // Sub-ticks belong to the seconds' steps: only among the rows without a time.
        if (subTicks) {
            QVector<double> sub;
            for (double y : *subTicks) {
                bool timed = false;
                for (const auto& [top, bottom] : axis.timed)
                    timed = timed || (y >= top && y < bottom);
                if (!timed) sub << y;
            }
            *subTicks = std::move(sub);
        }
    }
    if (tickLabels) *tickLabels = std::move(plain_labels);
    if (generated_) generated_(any_time_);
}
