// SPDX-License-Identifier: GPL-3.0-or-later
// Clock-time ticks, absolute frequency labels and the spectrum log's line:
// the texts that say when and where a signal was.
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "common/power_log_line.h"
#include "views/scales/clock_ticks.h"
#include "views/scales/frequency_labels.h"

namespace {
// 2026-12-15 00:00:00 UTC.
constexpr qint64 dec15 = 1797292800000;
// Milliseconds in 64 bits: the spans of years below, such as 500 * 24 * h, would overflow an int.
constexpr qint64 s = 1000;
constexpr qint64 min = 60 * s;
constexpr qint64 h = 60 * min;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Marks a row without a time, as rows from a loaded file have.
constexpr qint64 none = RowTimes::no_time;

// Row times, newest first: `count` rows from `newest` back, `interval` apart.
QList<qint64> rows_back(qint64 newest, int count, qint64 interval) {
    QList<qint64> t;
    // The product is 64 bits wide because interval is. Three rows a second apart give newest,
    // newest - 1000 and newest - 2000.
    for (int r = 0; r < count; ++r) t << newest - r * interval;
    return t;
}
}  // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data. The values of a
// row must follow its addColumn calls in order and type, and QFETCH must ask for the same type, or
// the test aborts at run time. The slots share no state, so cases can be added or moved freely.
class TestTimeFrequencyText : public QObject {
    Q_OBJECT
  private slots:
    void clock_ticks_data() {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<int>("zone_offset_s");  // fixed offset from UTC
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<double>("first_pixel");
        // One pixel per second here: steps of 1 min would be 60 px apart, too close, so it takes 2
        // min. The first round time, 12:02:00, is 90 s after the start and so lies at 90 px.
        QTest::newRow("10 min over 600 px: 2 min")
            << dec15 + 12 * h + 30 * s << dec15 + 12 * h + 10 * min + 30 * s << 600.0 << 0
            << QStringList{"12:02:00", "12:04:00", "12:06:00", "12:08:00", "12:10:00"} << 90.0;
        // A second takes 200 px, yet the ticks get no finer than whole seconds. 00:00:01 comes 500
        // ms after the start, at 100 px.
        QTest::newRow("3 s over 600 px: 1 s, sparser")
            << dec15 + 500 << dec15 + 3500 << 600.0 << 0
            << QStringList{"00:00:01", "00:00:02", "00:00:03"} << 100.0;
        QTest::newRow("across midnight: the date on each day's first tick")
            << dec15 + 23 * h + 58 * min << dec15 + 24 * h + 3 * min << 600.0 << 0
            << QStringList{"2026-12-15 23:58:00",
                           "23:59:00",
                           "2026-12-16 00:00:00",
                           "00:01:00",
                           "00:02:00",
                           "00:03:00"}
            << 0.0;
        // The newest row older than the one below it: the axis runs back in time.
        QTest::newRow("clock stepped backwards")
            << dec15 + 12 * h + 10 * s << dec15 + 11 * h + 59 * min + 40 * s << 300.0 << 0
            << QStringList{"11:59:40", "11:59:50", "12:00:00", "12:00:10"} << 300.0;
        // The axis starts at 11:40 local time, and at 5 px per minute 12:00 lies at 100 px. That
        // is 06:30 UTC, so rounding in UTC would miss the whole hours of this zone.
        QTest::newRow("local zone +05:30: its round half hours")
            << dec15 + 6 * h + 10 * min << dec15 + 8 * h + 10 * min << 600.0 << 19800
            << QStringList{"12:00:00", "12:30:00", "13:00:00", "13:30:00"} << 100.0;
        // The day changes at 08:00 UTC, and the date goes on that tick and not on one at UTC
        // midnight. 30 min are 150 px here; 15 min would be only 75.
        QTest::newRow("local zone -08:00 across its midnight")
            << dec15 + 7 * h + 30 * min << dec15 + 8 * h + 30 * min << 300.0 << -28800
            << QStringList{"2026-12-14 23:30:00", "2026-12-15 00:00:00", "00:30:00"} << 0.0;
        // At 20 px per day five days make exactly 100 px. The ticks fall on multiples of five days
        // since 1970-01-01 (2026-12-13 is day 20800), not on days counted from the start of the
        // month or of the axis. Steps of whole days show the date without a clock time.
        QTest::newRow("a month: days") << dec15 - 14 * 24 * h << dec15 + 16 * 24 * h << 600.0 << 0
                                       << QStringList{"2026-12-03", "2026-12-08", "2026-12-13",
                                                      "2026-12-18", "2026-12-23", "2026-12-28"}
                                       << 40.0;
        QTest::newRow("no span") << dec15 << dec15 << 600.0 << 0 << QStringList{} << 0.0;
        QTest::newRow("no pixels") << dec15 << dec15 + h << 0.0 << 0 << QStringList{} << 0.0;
    }
    void clock_ticks() {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(double, pixels);
        QFETCH(int, zone_offset_s);
        QFETCH(QStringList, labels);
        QFETCH(double, first_pixel);
        const auto ticks = clock_ticks::ticks(start, end, pixels, QTimeZone(zone_offset_s));
        QStringList got;
        for (const auto& t : ticks) got << t.label;
        QCOMPARE(got, labels);
        // Leaves before front() on an empty list, and before the division by a span that is zero
        // in the "no span" row.
        if (ticks.empty()) return;
        // Ticks come in order of time, not of pixels. On the axis that runs back from 12:00:10 to
        // 11:59:40, the first tick is the earliest time and lies at the far end, 300 px.
        QCOMPARE(ticks.front().pixel, first_pixel);
        for (size_t i = 0; i < ticks.size(); ++i) {
            const auto& t = ticks[i];
            // Where the tick lies on the axis, and that it is on the axis at all.
            QCOMPARE(t.pixel, double(t.time_ms - start) / double(end - start) * pixels);
            QVERIFY(t.pixel >= 0 && t.pixel <= pixels);
            if (i > 0) {
                QVERIFY(t.time_ms > ticks[i - 1].time_ms);
                // The distance is taken without its sign because pixels fall from tick to tick on
                // a reversed axis. The 1e-9 allows for rounding where ticks are exactly the
                // minimum apart.
                QVERIFY(std::fabs(t.pixel - ticks[i - 1].pixel) >= clock_ticks::min_pixels - 1e-9);
            }
        }
    }

    // The step grows with the span: 100 px at least, never more than the next
    // step's worth (2.5 times) apart.
    void clock_step_data() {
        QTest::addColumn<qint64>("span");
        QTest::addColumn<qint64>("step");
        // One second is the smallest step, even though it leaves 600 px between ticks.
        QTest::newRow("1 s") << 1 * s << 1 * s;
        QTest::newRow("40 s") << 40 * s << 10 * s;
        // The minimum itself is allowed: at 10 px per second, 10 s are exactly 100 px.
        QTest::newRow("1 min: exactly 100 px") << 1 * min << 10 * s;
        QTest::newRow("90 s") << 90 * s << 15 * s;
        QTest::newRow("2 h") << 2 * h << 30 * min;
        QTest::newRow("1 day") << 24 * h << 6 * h;
        QTest::newRow("10 days") << 240 * h << 2 * 24 * h;
        // 1825 days over 600 px are about 0.33 px per day: 200 days would take 66 px, 500 days
        // take 164.
        QTest::newRow("5 years") << 5 * 365 * 24 * h << 500 * 24 * h;
        // Only the size of the span counts, so an axis running back in time gets the same step as
        // one running forward.
        QTest::newRow("negative span") << -2 * h << 30 * min;
    }
    void clock_step() {
        QFETCH(qint64, span);
        QFETCH(qint64, step);
        QCOMPARE(clock_ticks::step_ms(span, 600), step);
    }

    void frequency_label_data() {
        QTest::addColumn<double>("centre");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("bin");
        QTest::addColumn<QString>("label");
        // The bin width sets the decimals: 18.75 kHz is 0.01875 MHz, and 0.01 is the largest power
        // of ten that does not exceed it, so two decimals. 100.01875 MHz then reads 100.02.
        QTest::newRow("100 MHz, 18.75 kHz bins") << 100e6 << 18750.0 << 18750.0 << "100.02 MHz";
        QTest::newRow("6 GHz, 1 Hz bins") << 6e9 << 3.0 << 1.0 << "6.000000003 GHz";
        QTest::newRow("6 GHz, 18.75 kHz bins") << 6e9 << 18750.0 << 18750.0 << "6.00002 GHz";
        QTest::newRow("1 Hz centre, half-Hz bins") << 1.0 << 0.0 << 0.5 << "1.0 Hz";
        // The unit follows the size of the sum, not of the centre: 1 Hz - 9.6 MHz is -9599999 Hz,
        // which rounds to -9.60 MHz.
        QTest::newRow("1 Hz centre, far below") << 1.0 << -9.6e6 << 18750.0 << "-9.60 MHz";
        // A centre of 0 means none is set, so the label is the plain offset.
        QTest::newRow("no centre: the offset") << 0.0 << -9.6e6 << 18750.0 << "-9.60 MHz";
        QTest::newRow("kHz") << 0.0 << 1500.0 << 100.0 << "1.5 kHz";
        // Formatting -0.001 with no decimals would give "-0"; the sign has to go when nothing but
        // zeros is left.
        QTest::newRow("rounds to zero: no sign") << 0.0 << -1e-3 << 1.0 << "0 Hz";
        // Without a bin width there is nothing to derive decimals from. Whole Hz are shown
        // instead, which takes nine decimals in GHz.
        QTest::newRow("no bin width: whole Hz") << 2.4e9 << 0.0 << 0.0 << "2.400000000 GHz";
        QTest::newRow("nan") << kNaN << 0.0 << 1.0 << "nan Hz";
    }
    void frequency_label() {
        QFETCH(double, centre);
        QFETCH(double, offset);
        QFETCH(double, bin);
        QFETCH(QString, label);
        QCOMPARE(frequency_labels::absolute_label(centre, offset, bin), label);
    }

    // Every bin of an axis reads differently, in one unit for the whole axis.
    void frequency_labels_tell_bins_apart_data() {
        QTest::addColumn<double>("centre");
        QTest::addColumn<double>("freq_offset_khz");
        QTest::addColumn<int>("bins");
        QTest::addColumn<QString>("unit");
        QTest::newRow("start values, no centre") << 0.0 << 9600.0 << 1024 << "MHz";
        QTest::newRow("1 Hz centre") << 1.0 << 9600.0 << 1024 << "MHz";
        QTest::newRow("6 GHz, 1 Hz bins") << 6e9 << 0.512 << 1024 << "GHz";
        QTest::newRow("6 GHz, 4096 bins over 2.4 MHz") << 6e9 << 1200.0 << 4096 << "GHz";
        QTest::newRow("sub-Hz bins") << 50.0 << 0.001 << 64 << "Hz";
    }
    void frequency_labels_tell_bins_apart() {
        QFETCH(double, centre);
        QFETCH(double, freq_offset_khz);
        QFETCH(int, bins);
        QFETCH(QString, unit);
        const double half = freq_offset_khz * 1000;
        // 9600 kHz to either side over 1024 bins gives 18750 Hz per bin.
        const double bin = 2 * half / bins;
        const auto format = frequency_labels::format_for(centre - half, centre + half, bin);
        QCOMPARE(format.unit, unit);
        std::set<QString> seen;
        for (int c = 0; c < bins; ++c)
            seen.insert(frequency_labels::text(centre - half + c * bin, format));
        // A set drops duplicates, so its size falls short as soon as two bins share a text.
        // Neighbours stay apart because the last decimal is no coarser than a bin: for 585.9375 Hz
        // in GHz, seven decimals resolve 100 Hz.
        QCOMPARE(int(seen.size()), bins);
    }

    // Round clock times among rows that arrive as they will: placed between
    // the two rows whose times bracket them.
    void row_ticks_data() {
        QTest::addColumn<QList<qint64>>("times");  // newest first
        QTest::addColumn<int>("head");             // where logical row 0 is in the ring
        QTest::addColumn<double>("y0");
        QTest::addColumn<double>("y1");
        QTest::addColumn<int>("zone_offset_s");
        QTest::addColumn<QStringList>("labels");  // top to bottom
        QTest::addColumn<double>("first_y");
        const double px = 600;  // the axis length of every row here
        Q_UNUSED(px);
        // 600 rows a second apart, the newest 12:10:00.5: 10 min over 600 px, 2 min steps.
        QTest::newRow("regular rows")
            << rows_back(dec15 + 12 * h + 10 * min + 500, 600, s) << 0 << 0.0 << 600.0 << 0
            << QStringList{"12:10:00", "12:08:00", "12:06:00", "12:04:00", "12:02:00"} << 1.0;
        QTest::newRow("the same in a ring that wrapped")
            <<
            [] {
                auto t = rows_back(dec15 + 12 * h + 10 * min + 500, 600, s);
                std::rotate(t.begin(), t.begin() + 400, t.end());  // row 0 at physical 200
                return t;
            }()
            << 200 << 0.0 << 600.0 << 0
            << QStringList{"12:10:00", "12:08:00", "12:06:00", "12:04:00", "12:02:00"} << 1.0;
        // 23:58:30 ... 00:03:29 going down; dates on the lowest tick and on midnight.
        QTest::newRow("across midnight")
            << rows_back(dec15 + 24 * h + 3 * min + 29 * s, 300, s) << 0 << 0.0 << 300.0 << 0
            << QStringList{"00:03:00", "00:02:00", "00:01:00", "2026-12-16 00:00:00",
                           "2026-12-15 23:59:00"}
            << 29.5;
        // 18:33:29 UTC is 00:03:29 local time on the 16th, so labels and positions match the UTC
        // case above. The lowest tick is the earliest one and carries its date.
        QTest::newRow("local zone +05:30 across its midnight")
            << rows_back(dec15 + 18 * h + 33 * min + 29 * s, 300, s) << 0 << 0.0 << 300.0 << 19800
            << QStringList{"00:03:00", "00:02:00", "00:01:00", "2026-12-16 00:00:00",
                           "2026-12-15 23:59:00"}
            << 29.5;
        // Rows 0 ... 99 after the clock was set back by an hour (their times
        // lie before those of the older rows below): ticks on both sides, in
        // row order, and none where the clock jumped.
        QTest::newRow("clock stepped back an hour") <<
            [] {
                // These rows reach from 11:10:00.5 back to 11:08:21.5, so 11:10:00 is the only
                // even minute among them.
                QList<qint64> t = rows_back(dec15 + 11 * h + 10 * min + 500, 100, s);
                // Row 100 is later than row 99 above it. The even minutes between 11:08:21.5 and
                // 12:08:00.5 get no tick, as no row was taken then; 12:08:00 follows at y 101.
                t << rows_back(dec15 + 12 * h + 8 * min + 500, 500, s);
                return t;
            }() << 0 << 0.0 << 600.0 << 0 << QStringList{"11:10:00", "12:08:00", "12:06:00",
                                                         "12:04:00", "12:02:00", "12:00:00"}
                                                    << 1.0;
        // Rows received after a load: the newest 100 have times, the rest none.
        QTest::newRow("loaded rows below") <<
            [] {
                // 12:02:00 lies 40.5 rows below the middle of row 0, at 41. The rows end at
                // 12:01:01.5, before the next even minute.
                QList<qint64> t = rows_back(dec15 + 12 * h + 2 * min + 40 * s + 500, 100, s);
                for (int r = 100; r < 600; ++r) t << none;
                return t;
            }() << 0 << 0.0 << 600.0 << 0 << QStringList{"12:02:00"}
                                           << 41.0;
        // A pause in the stream: an hour between rows 299 and 300. The step
        // follows the rows, the gap holds one tick.
        QTest::newRow("a gap") <<
            [] {
                QList<qint64> t = rows_back(dec15 + 13 * h + 5 * min + 500, 300, s);
                // The gap runs from 13:00:01.5 to 11:58:30.5, and the round times in it would
                // crowd into a single row. Only 13:00:00 is kept, at about 299.5. 11:58:00 would
                // come 31.5 rows below it and gets no tick either.
                t << rows_back(dec15 + 12 * h - 1 * min - 30 * s + 500, 300, s);
                return t;
            }() << 0 << 0.0 << 600.0
                               << 0
                               << QStringList{"13:04:00", "13:02:00", "13:00:00", "11:56:00",
                                              "11:54:00"}
                               << 61.0;
        // Few rows in view, no round time among them: the newest one, exactly.
        QTest::newRow("zoomed in: the newest row's time")
            << rows_back(dec15 + 12 * h + 10 * s + 123, 600, 10) << 0 << 2.5 << 12.5 << 0
            << QStringList{"12:00:10.103"} << 2.5;
        // Equal times leave no span to derive a step from or to divide by. The fallback is the
        // exact time of the newest row in view, at the middle of that row, 0.5.
        QTest::newRow("rows taken in the same millisecond")
            << QList<qint64>(600, dec15 + 12 * h + 250) << 0 << 0.0 << 600.0 << 0
            << QStringList{"12:00:00.250"} << 0.5;
        QTest::newRow("no row with a time")
            << QList<qint64>(600, none) << 0 << 0.0 << 600.0 << 0 << QStringList{} << 0.0;
        // Rows 0 to 599 end at y 600, just where this view begins.
        QTest::newRow("view beyond the rows")
            << rows_back(dec15, 600, s) << 0 << 600.0 << 900.0 << 0 << QStringList{} << 0.0;
    }
    void row_ticks() {
        QFETCH(QList<qint64>, times);
        QFETCH(int, head);
        QFETCH(double, y0);
        QFETCH(double, y1);
        QFETCH(int, zone_offset_s);
        QFETCH(QStringList, labels);
        QFETCH(double, first_y);
        const std::vector<std::int64_t> ring(times.begin(), times.end());
        // Logical row r is at (head + r) modulo the ring's size, which is why the rotated case
        // must give the same ticks as the plain one.
        const RowTimes rows{ring, head};
        const double pixels = 600;
        const auto axis = clock_ticks::row_ticks(rows, y0, y1, pixels, QTimeZone(zone_offset_s));
        QStringList got;
        for (const auto& t : axis.ticks) got << t.label;
        QCOMPARE(got, labels);
        // Cases without labels stop here, as front() needs a tick and any_time is not part of what
        // they check.
        if (labels.isEmpty()) return;
        QVERIFY(axis.any_time);
        QCOMPARE(axis.ticks.front().y, first_y);
        // The minimum is given in pixels but y counts rows. 300 rows over 600 px take two pixels
        // each, so the distance in rows is half that in pixels.
        const double min_rows = clock_ticks::min_apart_pixels * (y1 - y0) / pixels;
        for (size_t i = 0; i < axis.ticks.size(); ++i) {
            const RowTick& t = axis.ticks[i];
            QVERIFY(t.y >= y0 && t.y <= y1);
            if (i > 0) QVERIFY(t.y - axis.ticks[i - 1].y >= min_rows - 1e-9);
            // A point in the label marks the fallback with milliseconds, which is not placed
            // between two rows. For rows of equal time the check below would divide 0 by 0.
            if (labels.size() == 1 && labels[0].contains('.')) continue;
            // Between the times of the rows whose middles bracket it, in proportion.
            const int r = std::min(int(std::floor(t.y - 0.5)), rows.rows() - 2);
            const qint64 a = rows.at(r), b = rows.at(r + 1);
            // Either row may be the later one, since a clock set back makes times grow downwards.
            QVERIFY2(std::min(a, b) <= t.time_ms && t.time_ms <= std::max(a, b),
                     qPrintable(t.label));
            // A row's time belongs to its middle, hence the 0.5. For 12:10:00 under a newest row
            // at 12:10:00.5: 0 + 0.5 + 500 / 1000 = 1.0. The clamp on r above keeps r + 1 a valid
            // row.
            QCOMPARE(t.y, r + 0.5 + double(a - t.time_ms) / double(a - b));
        }
    }

    // A clock stepped by years, rows a millisecond apart and the largest
    // history: finite work, ticks inside the view.
    void row_ticks_of_wild_clocks() {
        std::vector<std::int64_t> ring(1 << 20);
        for (size_t r = 0; r < ring.size(); ++r)
            ring[r] = dec15 + std::int64_t(r % 3 == 0 ? -r * 365 * 24 * h / 1000 : r);
        const RowTimes rows{ring, 12345};
        // The whole history, ten rows, and half a row that holds just one row's middle, 1000.5.
        for (const auto& [y0, y1] : {std::pair{0.0, double(ring.size())}, std::pair{10.0, 20.0},
                                     std::pair{1000.25, 1000.75}}) {
            const auto axis = clock_ticks::row_ticks(rows, y0, y1, 700);
            QVERIFY(axis.any_time);
            // Ticks at least 50 px apart fit 15 times on 700 px, counting both ends (700 / 50 +
            // 1). There must be at least one, be it the fallback.
            QVERIFY(!axis.ticks.empty() && axis.ticks.size() <= 15);
            for (const auto& t : axis.ticks) QVERIFY(t.y >= y0 && t.y <= y1);
        }
    }

    // The seconds labels a clock axis keeps: on rows without a time only,
    // not crowding a clock label.
    void plain_ticks_kept_data() {
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("kept");
        QTest::newRow("on rows with a time") << 50.0 << false;
        QTest::newRow("at the last edge of rows with a time") << 100.0 << false;
        QTest::newRow("below them, close to a clock label") << 120.0 << false;
        QTest::newRow("below them, far enough") << 200.0 << true;
        QTest::newRow("above the second part with a time") << 399.0 << true;
        QTest::newRow("in the second part") << 450.0 << false;
    }
    void plain_ticks_kept() {
        QFETCH(double, y);
        QFETCH(bool, kept);
        RowClockAxis axis;
        axis.any_time = true;
        // Two stretches of rows with times; rows 100 to 400 between them have none, so only there
        // can seconds labels stay.
        axis.timed = {{0.0, 100.0}, {400.0, 500.0}};
        // The case at 120 is outside both stretches but 22 rows from the label at 98, so it goes.
        // 200 is 102 rows away and stays, as does 399, one row outside the second stretch and 61
        // from the label at 460.
        axis.ticks = {{30.0, 0, "a"}, {98.0, 0, "b"}, {460.0, 0, "c"}};
        // 600 rows over 600 px: 50 rows apart at least.
        const double ys[] = {y};
        // At one row per pixel, distances in rows and in pixels are the same. The result holds one
        // entry per y passed in, here just one.
        QCOMPARE(clock_ticks::plain_ticks_kept(axis, ys, 1.0)[0], kept);
    }

    void exact_time() {
        // Without a zone the text is in UTC.
        QCOMPARE(clock_ticks::exact_text(dec15 + 17 * h + 56 * min + 3 * s + 120),
                 QStringLiteral("2026-12-15 17:56:03.120"));
        // An hour east of UTC, 23:00 is already the next day, so the date has to be taken after
        // the shift.
        QCOMPARE(clock_ticks::exact_text(dec15 + 23 * h, QTimeZone(3600)),
                 QStringLiteral("2026-12-16 00:00:00.000"));
    }

    void read_centre_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("hz");  // 0: refused
        QTest::addColumn<QString>("why");
        // Two kinds of refusal: text that does not read as a number with a known unit, and a
        // number outside the range. The test looks for these parts within the reason given.
        const QString not_a_frequency = "is not a frequency";
        const QString out_of_range = "must be above 0 Hz and at most 1000 GHz";
        // A number without a unit is in Hz.
        QTest::newRow("exponent") << "100e6" << 100e6 << "";
        QTest::newRow("MHz") << "100 MHz" << 100e6 << "";
        QTest::newRow("GHz") << "2.4 GHz" << 2.4e9 << "";
        QTest::newRow("prefix alone") << "433.92M" << 433.92e6 << "";
        QTest::newRow("kHz") << "7050 kHz" << 7050e3 << "";
        QTest::newRow("Hz, spaces around") << "  1 Hz " << 1.0 << "";
        QTest::newRow("any case, no space") << "2.4ghz" << 2.4e9 << "";
        // The exponent belongs to the number and the prefix is applied after it: 1500 times 1000
        // is 1.5 MHz.
        QTest::newRow("signed exponent and unit") << "1.5e+3 k" << 1.5e6 << "";
        // The upper limit itself is allowed, the lower one, 0, is not.
        QTest::newRow("the largest") << "1000 GHz" << 1e12 << "";
        QTest::newRow("letters") << "abc" << 0.0 << not_a_frequency;
        QTest::newRow("nan") << "nan" << 0.0 << not_a_frequency;
        QTest::newRow("inf") << "inf" << 0.0 << not_a_frequency;
        QTest::newRow("inf MHz") << "inf MHz" << 0.0 << not_a_frequency;
        QTest::newRow("unknown unit") << "100 MHz2" << 0.0 << not_a_frequency;
        QTest::newRow("unit alone") << "MHz" << 0.0 << not_a_frequency;
        QTest::newRow("decimal comma") << "433,92 MHz" << 0.0 << not_a_frequency;
        QTest::newRow("cut exponent") << "1e MHz" << 0.0 << not_a_frequency;
        QTest::newRow("two numbers") << "1 2 MHz" << 0.0 << not_a_frequency;
        // Too large for a double, yet well formed, so it is refused for its range. The word "inf"
        // above is refused as text, even though a conversion may give infinity for both.
        QTest::newRow("huge") << "1e400" << 0.0 << out_of_range;
        // THz is not among the units, and that is reported before the size is looked at.
        QTest::newRow("beyond 1000 GHz") << "1.1 THz" << 0.0 << not_a_frequency;
        QTest::newRow("just beyond") << "1000.000001 GHz" << 0.0 << out_of_range;
        QTest::newRow("zero") << "0" << 0.0 << out_of_range;
        QTest::newRow("negative") << "-5 MHz" << 0.0 << out_of_range;
        // Too small for a double and read as 0, it falls under the same rule as a typed zero.
        QTest::newRow("underflow to zero") << "1e-400" << 0.0 << out_of_range;
    }
    void read_centre() {
        QFETCH(QString, text);
        QFETCH(double, hz);
        QFETCH(QString, why);
        QString reason;
        const auto got = frequency_labels::read_centre(text, &reason);
        // 0 can stand for "refused" because it is never a valid centre.
        QCOMPARE(got.value_or(0.0), hz);
        // A reading that succeeds must leave the reason empty; a refusal must name the right one
        // of the two.
        QVERIFY2(why.isEmpty() ? reason.isEmpty() : reason.contains(why), qPrintable(reason));
        // What the dialog writes back reads as the same frequency.
        if (got) QCOMPARE(frequency_labels::read_centre(frequency_labels::centre_text(*got)), got);
    }

    void centre_text_data() {
        QTest::addColumn<double>("hz");
        QTest::addColumn<QString>("text");
        QTest::newRow("1 Hz") << 1.0 << "1 Hz";
        // The largest unit that leaves at least 1 before the point is used, without trailing
        // zeros: 7050 kHz becomes 7.05 MHz, while 999.5 kHz stays below 1 MHz and keeps its unit.
        QTest::newRow("7050 kHz") << 7050e3 << "7.05 MHz";
        QTest::newRow("433.92 MHz") << 433.92e6 << "433.92 MHz";
        QTest::newRow("6 GHz and 3 Hz") << 6000000003.0 << "6.000000003 GHz";
        QTest::newRow("kHz") << 999.5e3 << "999.5 kHz";
    }
    void centre_text() {
        QFETCH(double, hz);
        QFETCH(QString, text);
        QCOMPARE(frequency_labels::centre_text(hz), text);
    }

    // Absolute frequencies only where a double tells the bins apart.
    void absolute_band_data() {
        QTest::addColumn<double>("centre");
        QTest::addColumn<double>("half_span");
        QTest::addColumn<double>("bin");
        QTest::addColumn<QString>("unit");  // empty: offsets are shown
        QTest::addColumn<int>("decimals");
        QTest::newRow("100 MHz, start values") << 100e6 << 9.6e6 << 18750.0 << "MHz" << 2;
        QTest::newRow("6 GHz, 1 Hz bins") << 6e9 << 512.0 << 1.0 << "GHz" << 9;
        // The unit comes from the edges of the band, about 9.6 MHz out, and not from the centre of
        // 1 Hz.
        QTest::newRow("1 Hz centre") << 1.0 << 9.6e6 << 18750.0 << "MHz" << 2;
        QTest::newRow("no centre") << 0.0 << 9.6e6 << 18750.0 << "" << 0;
        QTest::newRow("1000 GHz, 2 Hz bins") << 1e12 << 1024.0 << 2.0 << "GHz" << 9;
        // Refused well before doubles run out: near 1e12 they are about 0.00012 Hz apart, so a bin
        // of 0.1 Hz still spans some 800 of them. Bins of 2 Hz at the same centre pass.
        QTest::newRow("1000 GHz, 0.1 Hz bins") << 1e12 << 51.2 << 0.1 << "" << 0;
        QTest::newRow("infinite band") << 100e6 << inf() << inf() << "" << 0;
        // A negative bin width has no order of bins to label, so the axis falls back to offsets.
        QTest::newRow("reversed band (a loaded file)") << 100e6 << -9.6e6 << -18750.0 << "" << 0;
    }
    void absolute_band() {
        QFETCH(double, centre);
        QFETCH(double, half_span);
        QFETCH(double, bin);
        QFETCH(QString, unit);
        QFETCH(int, decimals);
        const auto band = frequency_labels::absolute_band(centre, half_span, bin);
        QCOMPARE(band.has_value(), !unit.isEmpty());
        // Without a band there are no decimals to compare; the 0 in those rows is only a filler.
        if (!band) return;
        QCOMPARE(band->format.unit, unit);
        QCOMPARE(band->format.decimals, decimals);
        QCOMPARE(band->centre_hz, centre);
    }

    void step_decimals_data() {
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");
        QTest::newRow("5") << 5.0 << 0;
        QTest::newRow("200") << 200.0 << 0;
        // Counts the decimals that write the step out in full, unlike the labels above, which only
        // need to tell bins apart: 1.5e-7 is 0.00000015 and takes eight.
        QTest::newRow("2.5") << 2.5 << 1;
        QTest::newRow("0.2") << 0.2 << 1;
        QTest::newRow("0.0002") << 0.0002 << 4;
        QTest::newRow("1.5e-7") << 1.5e-7 << 8;
        QTest::newRow("no step") << 0.0 << 0;
    }
    void step_decimals() {
        QFETCH(double, step);
        QFETCH(int, decimals);
        QCOMPARE(frequency_labels::step_decimals(step), decimals);
    }

    void log_line_data() {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<double>("centre");
        QTest::addColumn<double>("freq_offset_khz");
        QTest::addColumn<QList<double>>("levels");
        QTest::addColumn<QString>("line");
        const QList<double> four{0.5, -0.2, kNaN, 2.0354056};
        // The fields are date, time, lower edge, upper edge, bin width, a constant 1 and then the
        // levels. 3999 ms are cut to 3 s, not rounded to 4, and 19.2 MHz over four levels make
        // 4800000.0.
        QTest::newRow("no centre: offsets")
            << dec15 + 17 * h + 56 * min + 3999 << 0.0 << 9600.0 << four
            << "2026-12-15, 17:56:03, -9600000, 9600000, 4800000.0, 1, 0.5, -0.2, nan, "
               "2.0354056\n";
        // Rounding to the nearest second would move this line into the next day.
        QTest::newRow("last ms before midnight")
            << dec15 + 24 * h - 1 << 0.0 << 9600.0 << QList<double>{1}
            << "2026-12-15, 23:59:59, -9600000, 9600000, 19200000.0, 1, 1.0\n";
        QTest::newRow("midnight")
            << dec15 + 24 * h << 0.0 << 9600.0 << QList<double>{1}
            << "2026-12-16, 00:00:00, -9600000, 9600000, 19200000.0, 1, 1.0\n";
        // The edges exceed 4294967295, so they must not pass through a 32-bit integer on their way
        // to the text.
        QTest::newRow("6 GHz: beyond 32 bits")
            << dec15 << 6e9 << 1200.0 << QList<double>{1e-05, 3}
            << "2026-12-15, 00:00:00, 5998800000, 6001200000, 1200000.0, 1, 1e-05, 3.0\n";
        QTest::newRow("1 Hz centre")
            << dec15 << 1.0 << 9600.0 << QList<double>{0, 0}
            << "2026-12-15, 00:00:00, -9599999, 9600001, 9600000.0, 1, 0.0, 0.0\n";
        QTest::newRow("fractional bin width kept whole")
            << dec15 << 100e6 << 1000.0 << QList<double>(1024, 0.25)
            << "2026-12-15, 00:00:00, 99000000, 101000000, 1953.125, 1, 0.25" +
                   QString(", 0.25").repeated(1023) + "\n";
        QTest::newRow("leap day") << qint64(1835438400000) << 0.0 << 1.0 << QList<double>{-inf()}
                                  << "2028-02-29, 12:00:00, -1000, 1000, 2000.0, 1, -inf\n";
        // Time has to round down, not towards zero: -1 ms would otherwise read 1970-01-01,
        // 00:00:00. With no levels the bin width is written as 0.0 instead of dividing by zero.
        QTest::newRow("before 1970") << qint64(-1) << 0.0 << 1.0 << QList<double>{}
                                     << "1969-12-31, 23:59:59, -1000, 1000, 0.0, 1\n";
    }
    void log_line() {
        QFETCH(qint64, time);
        QFETCH(double, centre);
        QFETCH(double, freq_offset_khz);
        QFETCH(QList<double>, levels);
        QFETCH(QString, line);
        // Text already in the string must survive, since the function appends and does not
        // overwrite.
        std::string out = "kept|";
        const std::vector<double> v(levels.begin(), levels.end());
        append_power_log_line(out, time, {centre, freq_offset_khz, int(v.size())}, v);
        QCOMPARE(QString::fromStdString(out), "kept|" + line);
        // Ties the writer to the recognizer: a change to the date or time layout in one has to be
        // made in the other.
        QVERIFY(starts_like_power_log_line(line.toStdString()));
    }

    // Kept texts give the same lines, however the values collide in the
    // cache and whichever comes first.
    void kept_level_texts_change_nothing() {
        std::vector<double> levels;
        // Up to 3000 the remainders by the prime 4093 do not repeat, and the exponents run from
        // -20 to 19. Many different values thus compete for places in the cache; each third one is
        // negative.
        for (int i = 0; i < 3000; ++i)
            levels.push_back(std::ldexp(double(i * 7919 % 4093), i % 40 - 20) * (i % 3 ? 1 : -1));
        // Values that trip up a comparison with ==: 0.0 equals -0.0 though their texts may differ,
        // and NaN does not equal itself.
        levels.insert(levels.end(),
                      {kNaN, -kNaN, inf(), -inf(), 0.0, -0.0, 1e-300, -1.7976931348623157e308});
        const LogFrequencies where{6e9, 1200, int(levels.size())};
        std::string plain;
        append_power_log_line(plain, dec15, where, levels);
        // Lives across both rounds, so the second one meets a cache that the first has filled.
        LevelTexts texts;
        for (int round = 0; round < 2; ++round) {
            std::string kept;
            append_power_log_line(kept, dec15, where, levels, &texts);
            QCOMPARE(QByteArray::fromStdString(kept), QByteArray::fromStdString(plain));
            // In the second round the values come in the opposite order, so where two collide the
            // other one is now first. The reference line is rebuilt without the cache to match.
            std::reverse(levels.begin(), levels.end());
            plain.clear();
            append_power_log_line(plain, dec15, where, levels);
        }
    }

    void not_a_log_line_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("waterfall header") << "Spectrum length,1024,Spectrum depth,600";
        QTest::newRow("empty") << "";
        // The space after the comma is part of the form, so a comma alone is not enough.
        QTest::newRow("no space after the date") << "2026-12-15,17:56:03, 1, 2, 1.0, 1";
        QTest::newRow("letters in the time") << "2026-12-15, 17:5x:03, 1, 2, 1.0, 1";
        // Shorter than a full date and time: the check must notice the end of the text before it
        // looks at the seconds.
        QTest::newRow("cut in the time") << "2026-12-15, 17:56";
    }
    void not_a_log_line() {
        QFETCH(QString, text);
        QVERIFY(!starts_like_power_log_line(text.toStdString()));
    }

  private:
    static double inf() { return std::numeric_limits<double>::infinity(); }
};

// The tests need no application object. The moc file included below holds the meta-object code for
// a Q_OBJECT class defined in a .cpp; without it the program does not link.
QTEST_APPLESS_MAIN(TestTimeFrequencyText)
#include "test_time_frequency_text.moc"
