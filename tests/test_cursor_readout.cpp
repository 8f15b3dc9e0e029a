// SPDX-License-Identifier: GPL-3.0-or-later
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <vector>

#include "common/viewer_parameters.h"
#include "history/waterfall_buffer.h"
#include "views/waterfall/cursor_readout.h"
#include "views/paint/move_rate_limiter.h"
#include "views/waterfall/waterfall_plot.h"

namespace {
// Every cell holds row * 10000 + column, so the readout names the cell.
WaterfallBuffer numbered_history(int depth, int bins) {
    // Cell values stay distinct only while bins is at most 10000; column 10000 of row 0 would read
    // the same as column 0 of row 1.
    WaterfallBuffer h(depth, bins);
    std::vector<double> row(static_cast<size_t>(bins));
    // Pushed from the highest number down, so row 0 goes in last and is the newest; the tests find
    // it at y from 0 to 1.
    for (int r = depth - 1; r >= 0; --r) {
        for (int c = 0; c < bins; ++c) row[size_t(c)] = r * 10000.0 + c;
        h.push_row(row);
    }
    return h;
}

// Members are built in the order written: history reads params, and cursor takes the addresses of
// the three above it. They go in reverse, so the cursor is destroyed while its plot, parameters
// and history still exist.
struct Page {
    ViewerParameters params;
    WaterfallBuffer history = numbered_history(params.waterfall_depth, params.waterfall_fbins);
    WaterfallPlot plot;
    CursorReadout cursor{&plot, &params, &history};

    Page() {
        plot.setup_page(params, QStringLiteral("viridis"));
        plot.update_image(history);
        // Pixel positions depend on this size and on the layout that the replot below works out,
        // so both come before any use of pixel_of().
        plot.resize(900, 550);
        plot.show();
        plot.replot();
    }
    // Rounds to a whole pixel, so the coordinate under the result differs a little from x and y.
    // Tests that need the exact value convert the pixel back with pixelToCoord().
    QPoint pixel_of(double x, double y) const {
        return QPoint(int(std::lround(plot.xAxis->coordToPixel(x))),
                      int(std::lround(plot.yAxis->coordToPixel(y))));
    }
    // Needs the lines to exist: vertical_line() is null once clear_items() has removed them.
    double line_x() const { return cursor.vertical_line()->point1->coords().x(); }
    double line_y() const { return cursor.horizontal_line()->point1->coords().y(); }
};
}  // namespace

class TestCursorReadout : public QObject {
    Q_OBJECT
  private slots:
    void limiter_delivers_the_last_position() {
        MoveRateLimiter limiter(60);
        QSignalSpy spy(&limiter, &MoveRateLimiter::delivered);
        limiter.moved(QPointF(1, 1));
        QCOMPARE(spy.count(), 1);  // a quiet mouse's first move goes at once
        // Both moves come too soon after the first and are held back; only one further delivery
        // follows, with the later position, and (2, 2) is dropped.
        limiter.moved(QPointF(2, 2));
        limiter.moved(QPointF(3, 3));
        QCOMPARE(spy.count(), 1);
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.last().first().toPointF(), QPointF(3, 3));
        QTest::qWait(60);
        QCOMPARE(spy.count(), 2);  // nothing more once the mouse stopped
    }

    void mouse_over_the_data_reads_the_cell() {
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.plot));
        page.cursor.set_enabled(true);
        QVERIFY(page.cursor.enabled());
        QCOMPARE(page.line_x(), 0.0);  // the lines start at 0
        QCOMPARE(page.line_y(), 0.0);

        const QPoint at = page.pixel_of(100.3, 250.6);
        QTest::mouseMove(&page.plot, at);
        // The move travels through the event loop and may be held by the limiter, so the title is
        // polled for.
        QTRY_VERIFY(!page.plot.title_text().isEmpty());
        const double x = page.plot.xAxis->pixelToCoord(at.x());
        const double y = page.plot.yAxis->pixelToCoord(at.y());
        QCOMPARE(page.line_x(), x);
        QCOMPARE(page.line_y(), y);
        // Column 0 begins at x = -512, so x = 100.3 gives int(612.3) = 612, and y = 250.6 gives
        // row 250. Truncation is right here because both numbers are positive.
        const int row = int(y), col = int(x + 512);
        const QString title = page.plot.title_text();
        // Cells hold whole numbers, so the decimals are written out: row 250, column 612 reads "A
        // = 2500612.00 dB".
        QVERIFY2(title.contains(QStringLiteral("A = %1.00 dB").arg(row * 10000 + col)),
                 qPrintable(title));
        // With the default parameters a row is one second and a column 18.75 kHz, so x = 100 reads
        // 1875.00 kHz.
        QVERIFY2(title.contains(QStringLiteral("t = %1 s").arg(y, 0, 'f', 2)), qPrintable(title));
        QVERIFY2(title.contains(QStringLiteral("f = %1 kHz").arg(x * 18.75, 0, 'f', 2)),
                 qPrintable(title));
    }

    void outside_the_data_keeps_the_title() {
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.plot));
        page.cursor.set_enabled(true);
        // Calling the slot directly passes by the event loop, so the title can be read at once.
        page.cursor.mouse_moved(page.pixel_of(10, 10));
        const QString title = page.plot.title_text();
        QVERIFY(!title.isEmpty());

        // On the left axis: the lines move, the title stays.
        const QPoint on_axis(page.plot.axisRect()->left() - 20, page.pixel_of(0, 300).y());
        QTest::mouseMove(&page.plot, on_axis);
        // Seeing the line move first proves that the event was handled; without this wait the
        // title check would pass before anything had happened.
        QTRY_VERIFY(page.line_x() < -512);
        QCOMPARE(page.plot.title_text(), title);

        // Outside the whole plot nothing moves.
        const double x = page.line_x();
        page.cursor.mouse_moved(QPointF(-5, 40));
        page.cursor.mouse_moved(QPointF(40, page.plot.height() + 5));
        QCOMPARE(page.line_x(), x);
        QCOMPARE(page.plot.title_text(), title);
    }

    void cropped_view_still_reads_the_history() {
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.plot));
        page.plot.set_view_box(-256, 256, 0, 300);
        // Tick labels for the new range can change the margins, so the layout is settled before
        // pixels are taken from it.
        page.plot.replot();
        page.cursor.set_enabled(true);
        // Left of the cropped view, on the axis, but inside the history.
        const QPoint at(page.plot.axisRect()->left() - 10, page.pixel_of(0, 100.5).y());
        page.cursor.mouse_moved(at);
        const double x = page.plot.xAxis->pixelToCoord(at.x());
        // Holds the premise of the test: the point is outside the view yet inside the history.
        // Otherwise the check below could pass on a cell in view.
        QVERIFY(x < -256 && x > -512);
        // y = 100.5 is the middle of row 100, which leaves room for rounding to a pixel. An x of
        // -262 would be column 250 and read 1000250.00.
        QVERIFY2(page.plot.title_text().contains(
                     QStringLiteral("A = %1.00 dB").arg(100 * 10000 + int(x + 512))),
                 qPrintable(page.plot.title_text()));
    }

    void disabling_drops_lines_title_and_moves() {
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.plot));
        page.cursor.set_enabled(true);
        QCOMPARE(page.plot.itemCount(), 2);
        page.cursor.mouse_moved(page.pixel_of(10, 10));
        QVERIFY(!page.plot.title_text().isEmpty());

        page.cursor.set_enabled(false);
        QVERIFY(!page.cursor.enabled());
        QCOMPARE(page.plot.title_text(), QString());
        QCOMPARE(page.plot.itemCount(), 0);
        QTest::mouseMove(&page.plot, page.pixel_of(20, 20));
        // Absence can't be polled for, so a late delivery gets time to arrive before the title is
        // checked.
        QTest::qWait(50);
        QCOMPARE(page.plot.title_text(), QString());
    }

    void clearing_the_view_keeps_the_readout() {
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.plot));
        page.cursor.set_enabled(true);
        page.plot.clear_items();  // as new parameters do
        QCOMPARE(page.plot.itemCount(), 0);
        // The cursor must notice that its lines are gone; a stale pointer here would be used by
        // the next move.
        QVERIFY(!page.cursor.vertical_line());
        page.cursor.mouse_moved(page.pixel_of(10, 10));
        QVERIFY(page.plot.title_text().contains(QStringLiteral("A = ")));
        // Enabling again makes both lines anew, although the earlier pair was removed by the plot
        // and not by the cursor.
        page.cursor.set_enabled(false);
        page.cursor.set_enabled(true);
        QCOMPARE(page.plot.itemCount(), 2);
    }
};

QTEST_MAIN(TestCursorReadout)
#include "test_cursor_readout.moc"
