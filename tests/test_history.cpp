// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <cmath>
#include <new>
#include <vector>

#include "common/history_allocation.h"
#include "app/redraw_cadence.h"
#include "history/waterfall_buffer.h"

// Checks the ring of waterfall rows and the counter that decides which pushed row brings a redraw,
// with no application object or window. The buffer tests push short rows of known numbers and read
// them back by age, row 0 being the newest, along with the extremes and times kept beside them.
// The cadence tests set the counter's fields directly and then count rows until the next redraw.
// Each test builds its own objects; the allocation rule is the one setting that outlives them, so
// the test that sets it also clears it.
class TestHistory : public QObject {
    Q_OBJECT
  private slots:
    void starts_empty() {
        WaterfallBuffer h(3, 4);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) QVERIFY(std::isnan(h.at(r, c)));
        // With no finite cell there is no range, and both ends come back as NaN rather than as 0
        // or a leftover value.
        double lo, hi;
        h.value_range(lo, hi);
        QVERIFY(std::isnan(lo) && std::isnan(hi));
    }

    void newest_first_and_oldest_dropped() {
        WaterfallBuffer h(3, 2);
        // Five pushes into three rows make the ring wrap. Row i holds i and 10 * i, so age r must
        // read 5 - r and 10 * (5 - r): 5 and 50 at r = 0, 3 and 30 at r = 2.
        for (int i = 1; i <= 5; ++i) {
            const std::vector<double> row{double(i), double(10 * i)};
            h.push_row(row);
        }
        // Rows 5, 4, 3 remain, newest first.
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(h.at(r, 0), double(5 - r));
            QCOMPARE(h.at(r, 1), double(10 * (5 - r)));
            QCOMPARE(h.row(r)[1], double(10 * (5 - r)));
        }
        // The low end comes from the oldest row kept and the high end from the newest. Were the
        // dropped rows still counted, the low end would be 1.
        double lo, hi;
        h.value_range(lo, hi);
        QCOMPARE(lo, 3.0);
        QCOMPARE(hi, 50.0);
    }

    // With a single row every push overwrites the only slot, so its extremes must be found anew:
    // the earlier minimum of 1 may not survive, and the NaN cell counts for neither end.
    void depth_one_replaces_row_zero() {
        WaterfallBuffer h(1, 3);
        h.push_row(std::vector<double>{1, 2, 3});
        h.push_row(std::vector<double>{4, NAN, 6});
        QCOMPARE(h.at(0, 0), 4.0);
        QVERIFY(std::isnan(h.at(0, 1)));
        QCOMPARE(h.row_min(0), 4.0);
        QCOMPARE(h.row_max(0), 6.0);
    }

    // The row extremes are gathered in several lanes with a tail; the winners
    // sit in different lanes and in the tail, NaN and infinite cells anywhere
    // are ignored.
    void row_extremes_data() {
        QTest::addColumn<QList<double>>("row");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        const double inf = INFINITY;
        QTest::newRow("single cell") << QList<double>{2} << 2.0 << 2.0;
        // Both winners, 9 and -1, sit at indexes 4 and 5, so a scan that stopped after the first
        // four cells would give 3 and 6.
        QTest::newRow("in the tail") << QList<double>{3, 4, 5, 6, 9, -1} << -1.0 << 9.0;
        QTest::newRow("lanes two and three")
            << QList<double>{5, 5, -7, 8, 5, 5, 5, 5} << -7.0 << 8.0;
        QTest::newRow("NaN first and in the tail")
            << QList<double>{NAN, 1, 2, 3, 4, NAN, NAN} << 1.0 << 4.0;
        QTest::newRow("one value among NaN")
            << QList<double>{NAN, NAN, NAN, NAN, NAN, -3, NAN} << -3.0 << -3.0;
        QTest::newRow("infinities left out") << QList<double>{1, inf, 2, -inf, 3} << 1.0 << 3.0;
        QTest::newRow("infinities in every lane and the tail")
            << QList<double>{inf, -inf, inf, -inf, 4, inf} << 4.0 << 4.0;
        QTest::newRow("only infinities")
            << QList<double>{inf, -inf, NAN} << double(NAN) << double(NAN);
        QTest::newRow("all NaN") << QList<double>{NAN, NAN, NAN, NAN, NAN} << double(NAN)
                                 << double(NAN);
    }
    void row_extremes() {
        QFETCH(QList<double>, row);
        QFETCH(double, low);
        QFETCH(double, high);
        // The width is taken from the test row, so no padding or cutting can alter the extremes.
        WaterfallBuffer h(2, int(row.size()));
        h.push_row(std::vector<double>(row.begin(), row.end()));
        QCOMPARE(h.row_min(0), low);  // QCOMPARE takes NaN as equal to NaN
        QCOMPARE(h.row_max(0), high);
    }

    // As many pushes as rows must leave no unfilled cell: copy_to gives 4 * 3 = 12 values, none of
    // them NaN.
    void full_after_depth_pushes() {
        WaterfallBuffer h(4, 3);
        for (int i = 0; i < 4; ++i) h.push_row(std::vector<double>{0.5, 1.5, 2.5});
        std::vector<double> all;
        h.copy_to(all);
        QCOMPARE(all.size(), size_t(12));
        for (double v : all) QVERIFY(!std::isnan(v));
    }

    // Each row keeps the time it was taken through the ring's turns; a
    // replaced (loaded) row, an untimed push and a reset leave no time.
    void row_times_follow_their_rows() {
        WaterfallBuffer h(3, 2);
        for (int r = 0; r < 3; ++r) QCOMPARE(h.row_time(r), WaterfallBuffer::no_time);
        for (int i = 1; i <= 5; ++i) h.push_row(std::vector<double>{double(i), 0}, 1000 * i);
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(h.at(r, 0), double(5 - r));
            QCOMPARE(h.row_time(r), std::int64_t(1000 * (5 - r)));
        }
        // Before this the times are 5000, 4000 and 3000. Replacing row 1 clears only its own time.
        h.set_row(1, std::vector<double>{9, 9});
        QCOMPARE(h.row_time(1), WaterfallBuffer::no_time);
        QCOMPARE(h.row_time(0), std::int64_t(5000));
        // This push takes over the slot of the oldest row, whose time of 3000 must not show
        // through, while the former newest row moves to age 1 with its 5000.
        h.push_row(std::vector<double>{6, 0});
        QCOMPARE(h.row_time(0), WaterfallBuffer::no_time);
        QCOMPARE(h.row_time(1), std::int64_t(5000));
        const WaterfallBuffer copy = h;
        QCOMPARE(copy.row_time(1), std::int64_t(5000));
        h.reset(3, 2);  // same size: storage reused
        for (int r = 0; r < 3; ++r) QCOMPARE(h.row_time(r), WaterfallBuffer::no_time);
        h.push_row(std::vector<double>{1, 1}, -5);  // before 1970 is a time too
        h.reset(40, 2);                             // new storage
        QCOMPARE(h.row_time(0), WaterfallBuffer::no_time);
    }

    // A row of one value reads 1, NaN, NaN in three bins; a row of four keeps its first three.
    void short_row_padded_long_row_cut() {
        WaterfallBuffer h(2, 3);
        h.push_row(std::vector<double>{1});
        QCOMPARE(h.at(0, 0), 1.0);
        QVERIFY(std::isnan(h.at(0, 2)));
        h.push_row(std::vector<double>{1, 2, 3, 4});
        QCOMPARE(h.at(0, 2), 3.0);
    }

    // Same-size storage is reused (no second history, nothing to fail); a new
    // size that cannot be had leaves the history exactly as it was.
    void reset_reuses_storage_or_changes_nothing() {
        WaterfallBuffer h(4, 8);
        h.push_row(std::vector<double>(8, 1.0));
        // While this rule is in force, getting new storage fails. The reset to 8 x 4 must still
        // succeed: it needs 32 cells, as 4 x 8 did, so the same size means the cell count and not
        // the shape.
        history_allocation::set_test_rule([](std::size_t) { return true; });
        h.reset(8, 4);
        QCOMPARE(h.depth(), 8);
        QCOMPARE(h.bins(), 4);
        QCOMPARE(h.pushes(), quint64(0));
        QVERIFY(std::isnan(h.at(0, 0)));
        h.push_row(std::vector<double>(4, 2.0));
        // 64 x 4 needs 256 cells and must throw before anything is touched; the checks below find
        // the old shape, values, extremes and push count.
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, h.reset(64, 4));
        // The rule has to be gone before the last reset, which needs the new storage.
        history_allocation::set_test_rule({});
        QCOMPARE(h.depth(), 8);
        QCOMPARE(h.at(0, 3), 2.0);
        QCOMPARE(h.row_max(0), 2.0);
        QCOMPARE(h.pushes(), quint64(1));
        h.reset(64, 4);
        QCOMPARE(h.depth(), 64);
        QVERIFY(std::isnan(h.at(63, 3)));
    }

    // A fresh counter asks for a redraw at every row and is back at 0 after each.
    void cadence_every_row() {
        RedrawCadence c;
        QVERIFY(c.row_pushed());
        QVERIFY(c.row_pushed());
        QCOMPARE(c.rline, 0);
    }

    void cadence_set_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("rline");
        QTest::addColumn<int>("rows_to_redraw");
        // Starting from rline_max 5 and rline 3.
        QTest::newRow("2 pulls count to 1") << "2" << true << "2" << 1 << 1;
        // An accepted maximum lowers the count to at most one below itself, so the next redraw is
        // never more than the new maximum away: 3 gives min(3, 2) = 2 and one row to go, while 10
        // leaves the count at 3 with 7 to go.
        QTest::newRow("3 pulls count to 2") << "3" << true << "3" << 2 << 1;
        QTest::newRow("10 keeps count") << "10" << true << "10" << 3 << 7;
        QTest::newRow("2.9 truncates") << "2.9" << true << "2" << 1 << 1;
        QTest::newRow("1e1 reads 10") << "1e1" << true << "10" << 3 << 7;
        // The counter's maximum stops at 2147483647, the largest int, while the text handed back
        // keeps the number as typed.
        QTest::newRow("beyond 32 bits kept as typed")
            << "3000000000" << true << "3000000000" << 3 << 2147483647 - 3;
        QTest::newRow("beyond 64 bits kept as typed")
            << "1e19" << true << "10000000000000000000" << 3 << 2147483647 - 3;
        // A refusal changes neither field, so the old maximum still holds and 5 - 3 = 2 rows
        // remain. 0.5 belongs here because it truncates to 0.
        QTest::newRow("0 refused") << "0" << false << "" << 3 << 2;
        QTest::newRow("0.5 refused") << "0.5" << false << "" << 3 << 2;
        QTest::newRow("-1 refused") << "-1" << false << "" << 3 << 2;
        QTest::newRow("letters refused") << "abc" << false << "" << 3 << 2;
        QTest::newRow("nan refused") << "nan" << false << "" << 3 << 2;
        QTest::newRow("inf refused") << "inf" << false << "" << 3 << 2;
    }
    void cadence_set() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, written);
        QFETCH(int, rline);
        QFETCH(int, rows_to_redraw);
        RedrawCadence c;
        c.rline_max = 5;
        c.rline = 3;
        const auto out = c.set_from_text(text);
        QCOMPARE(bool(out), accepted);
        if (accepted)
            QCOMPARE(*out, written);
        else
            QCOMPARE(c.rline_max, 5);
        QCOMPARE(c.rline, rline);
        // Counting billions of rows one by one would only take time.
        if (rows_to_redraw > 1000) {
            QCOMPARE(c.rline_max - c.rline, rows_to_redraw);
            return;
        }
        // Starts at 1 because the call that ends the loop is a pushed row too: from 3 of 5, the
        // first call returns false and the second true, which makes 2.
        int rows = 1;
        while (!c.row_pushed()) ++rows;
        QCOMPARE(rows, rows_to_redraw);
    }
};

QTEST_APPLESS_MAIN(TestHistory)
#include "test_history.moc"
