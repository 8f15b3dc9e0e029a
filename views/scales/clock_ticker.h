// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>
#include <QSharedPointer>
#include <QTimeZone>
#include <functional>

#include "views/scales/clock_ticks.h"

class ScaledTicker;

// Ticks for the time axis in clock time: round clock times placed among the
// rows that have a time (clock_ticks::row_ticks), and the seconds axis' own
// ticks, with its unit, on the rows without one. With no row in view that has
// a time the axis is the seconds axis, labels and all.
class ClockTicker : public QCPAxisTicker {
  public:
    // seconds: the axis' own ticker (it also knows the axis length); times:
    // the rows as drawn now; generated(any_time) is told after every new set
    // of ticks whether clock labels are among them.
    ClockTicker(QSharedPointer<ScaledTicker> seconds, std::function<RowTimes()> times,
                std::function<void(bool)> generated);

    void set_zone(const QTimeZone& zone) { zone_ = zone; }
    // The prefixed unit of the seconds labels kept ("s", "ks"): they read "300 s".
    void set_plain_unit(const QString& unit) { plain_unit_ = unit; }
    bool any_time() const { return any_time_; }

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks,
                  QVector<QString>* tickLabels) override;

  private:
    QSharedPointer<ScaledTicker> seconds_;
    std::function<RowTimes()> times_;
    std::function<void(bool)> generated_;
    QTimeZone zone_ = QTimeZone::utc();
    QString plain_unit_ = QStringLiteral("s");
    bool any_time_ = false;
};
