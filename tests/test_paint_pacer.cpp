// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <algorithm>
#include <limits>

#include "views/paint/paint_pacer.h"

namespace {

struct Run {
    int ticks = 0;  // reception ticks that fired
    int paints = 0;
};

// One thread's event loop with a precise reception timer and a paced view,
// in made-up time. A tick that fires late still keeps its schedule, unless
// the next one is overdue as well: then the timer starts again from now and
// the ticks in between are lost (this is how the toolkit's precise timers
// behave, and ticks are not made up). Each tick takes one row and tells the
// pacer; paints follow when the pacer says, taking `paint_ms` of the thread.
Run event_loop(double period_ms, double paint_ms, double seconds) {
    constexpr double never = std::numeric_limits<double>::infinity();
    PaintPacer pacer(16.7);
    Run run;
    double now = 0, next_tick = period_ms, paint_at = never;
    while (now < seconds * 1000) {
        if (next_tick <= paint_at) {
            now = std::max(now, next_tick);
            ++run.ticks;
            next_tick += period_ms;
            if (next_tick < now) next_tick = now + period_ms;
            // Decoding and pushing the row: a little uneven.
            now += run.ticks % 3 == 0 ? 1.2 : 0.4;
            pacer.row_arrived(now);
            paint_at = std::min(paint_at, pacer.due(now));
        } else {
            now = std::max(now, paint_at);
            if (pacer.due(now) > now) {
                paint_at = pacer.due(now);
                continue;
            }
            pacer.begin(now);
            now += paint_ms;
            pacer.end(now);
            ++run.paints;
            paint_at = never;
        }
    }
    return run;
}

}  // namespace

class TestPaintPacer : public QObject {
    Q_OBJECT
  private slots:
    // A paint from 100 ms to 100 + cost, then a request at `asked`: when may
    // the next paint begin? Frames of 16 ms.
    void next_paint_data() {
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("busy");  // the thread's part of it, for a paint in slices
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("due");
        QTest::newRow("cheap paint, asked at once: next display frame")
            << 2.0 << -1.0 << 103.0 << 116.0;
        QTest::newRow("cheap paint, asked late: at once") << 2.0 << -1.0 << 130.0 << 130.0;
        QTest::newRow("costly paint: as long again after it") << 30.0 << -1.0 << 131.0 << 160.0;
        QTest::newRow("costly paint, asked later still") << 30.0 << -1.0 << 175.0 << 175.0;
        QTest::newRow("paint of exactly a frame") << 16.0 << -1.0 << 116.0 << 132.0;
        // 200 ms from its start to its end, 5 of them on the thread.
        QTest::newRow("paint in slices: as long again as its slices")
            << 200.0 << 5.0 << 301.0 << 305.0;
    }
    void next_paint() {
        QFETCH(double, cost);
        QFETCH(double, busy);
        QFETCH(double, asked);
        QFETCH(double, due);
        PaintPacer pacer(16);
        pacer.request();
        QCOMPARE(pacer.due(100), 100.0);  // the first paint waits for nothing
        pacer.begin(100);
        QVERIFY(!pacer.pending());
        pacer.end(100 + cost, busy);
        pacer.request();
        QCOMPARE(pacer.due(asked), due);
    }

    // Requests before a paint begins are one paint; a request while it runs
    // waits for the next one.
    void requests_merge() {
        PaintPacer pacer(16);
        QVERIFY(!pacer.pending());
        pacer.request();
        pacer.request();
        pacer.begin(0);
        QVERIFY(!pacer.pending());
        pacer.request();
        pacer.end(5);
        QVERIFY(pacer.pending());
        QCOMPARE(pacer.due(6), 16.0);
    }

    // Rows at 100 per second, paints of a given cost: every tick fires (the
    // last may still be pending at the end), and the view still paints,
    // less often as paints cost more.
    void rows_are_never_lost_for_paints_data() {
        QTest::addColumn<double>("paint_ms");
        QTest::addColumn<int>("least_paints_per_s");
        QTest::newRow("paint of 3 ms") << 3.0 << 45;
        QTest::newRow("paint of 9 ms") << 9.0 << 30;
        QTest::newRow("paint of 12 ms, more than a period") << 12.0 << 22;
        QTest::newRow("paint of 18 ms") << 18.0 << 15;
    }
    void rows_are_never_lost_for_paints() {
        QFETCH(double, paint_ms);
        QFETCH(int, least_paints_per_s);
        const double seconds = 20;
        const Run run = event_loop(10, paint_ms, seconds);
        QVERIFY2(run.ticks >= int(seconds * 100) - 1, qPrintable(QString::number(run.ticks)));
        QVERIFY2(run.paints >= least_paints_per_s * seconds,
                 qPrintable(QString::number(run.paints)));
    }

    // A pause in the rows ends the waiting: a paint asked for then begins at once.
    // While rows arrive, a paint too long to fit before the tick after next
    // waits for the next row; when they stop, it waits no more.
    void long_paints_wait_for_the_next_row() {
        PaintPacer pacer(16);
        for (double t = 0; t <= 100; t += 10) pacer.row_arrived(t);
        QCOMPARE(pacer.row_period(), 10.0);
        pacer.begin(101);
        pacer.end(119);  // longer than a period: the row due at 110 came at its end
        pacer.row_arrived(119);
        pacer.row_arrived(120);
        QCOMPARE(pacer.row_period(), 10.0);
        // Free at 155 (a third of the time while rows come), and a paint
        // begun then might run past the row due at 170: it waits for the row at 160.
        QVERIFY(pacer.due(121) > 160);
        pacer.row_arrived(150);
        QVERIFY(pacer.due(150) > 160);
        pacer.row_arrived(160);
        QCOMPARE(pacer.due(160), 160.0);
        // No row for three periods: at once.
        QCOMPARE(pacer.due(200), 200.0);
    }
};

QTEST_APPLESS_MAIN(TestPaintPacer)
#include "test_paint_pacer.moc"
