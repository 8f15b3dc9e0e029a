// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <cmath>
#include <vector>

#include "common/viewer_parameters.h"
#include "history/waterfall_buffer.h"
#include "views/scales/axis_units.h"
#include "views/waterfall/crop_range.h"
#include "views/waterfall/pixel_soften.h"
#include "views/paint/rate_gate.h"
#include "views/waterfall/readout_text.h"
#include "support/view_params.h"

namespace {
// Feeds plain values to the functions behind the 2D waterfall page and compares the numbers and
// texts they return; no widget is created. A slot ending in _data fills named table rows, and Qt
// Test runs the slot of the same name once per row. Plot boxes count bins from the centre and rows
// from the newest, while the crop texts are in kHz and seconds. With an offset of 9600 kHz and
// 1024 bins, a bin is 19200 / 1024 = 18.75 kHz wide, and a row lasts one sampling period. The
// slots share no state, so their order does not matter.
QString expected_readout(const QString& f, const QString& t, const QString& a,
                         const QString& f_unit = QStringLiteral(" kHz")) {
    // The four-argument arg() fills the markers in one pass, so an inserted text is not searched
    // for markers again. The unit is %4 but stands right after %1; rows whose frequency text
    // already carries its unit, such as "100.02 MHz", pass an empty one.
    return QStringLiteral(
               "<span style='font-size: 12pt; color: white'> f = %1%4,<span style='color: "
               "white'> t = %2 s,<span style='color: white'> A = %3 dB</span>")
        .arg(f, t, a, f_unit);
}

// 2026-12-15 23:59:59.875 UTC.
constexpr qint64 late = 1797379199875;
}  // namespace

// Widget-free logic of the 2D page: crop boxes, Reset texts, cursor readout,
// the move rate gate and the axis prefixes.
class TestPlot2dLogic : public QObject {
    Q_OBJECT
  private slots:
    // Interpolation's blur, on grey levels (the same in every channel):
    // a row of pixels softened across, one row high, so down changes nothing.
    void soften_pixels_across_data() {
        QTest::addColumn<QList<int>>("in");
        QTest::addColumn<QList<int>>("out");
        // With weights 1 2 1 over 4, the second value is (0 + 2*0 + 200) / 4 = 50 and the third (0
        // + 2*200 + 200) / 4 = 150; the middle one has equal neighbours and keeps 200.
        QTest::newRow("a run of three keeps its middle")
            << QList<int>{0, 0, 200, 200, 200, 0, 0} << QList<int>{0, 50, 150, 200, 150, 50, 0};
        // 255 / 4 = 63.75 becomes 64 and 510 / 4 = 127.5 becomes 128: results are rounded, not
        // cut.
        QTest::newRow("one pixel spreads 1 2 1")
            << QList<int>{0, 0, 255, 0, 0} << QList<int>{0, 64, 128, 64, 0};
        // The edge pixel stands in for its missing neighbour: (100 + 2*100 + 20) / 4 = 80 and (100
        // + 2*20 + 20) / 4 = 40. Taking the neighbour as zero would give 55 and 35.
        QTest::newRow("edges repeat outwards") << QList<int>{100, 20} << QList<int>{80, 40};
        QTest::newRow("one pixel") << QList<int>{77} << QList<int>{77};
        QTest::newRow("flat") << QList<int>{9, 9, 9, 9} << QList<int>{9, 9, 9, 9};
    }
    void soften_pixels_across() {
        QFETCH(QList<int>, in);
        QFETCH(QList<int>, out);
        std::vector<std::uint32_t> px;
        // Multiplying by 0x010101 copies the level into the three colour bytes: 200 is 0xc8 and
        // gives 0xc8c8c8. The or sets alpha to full.
        for (int g : in) px.push_back(0xff000000u | std::uint32_t(g) * 0x010101u);
        soften_pixels(px.data(), int(px.size()), 1, std::ptrdiff_t(px.size()));
        QList<int> got;
        for (std::uint32_t p : px) {
            // Alpha has to stay at 0xff, and the colour bytes have to stay equal, before the
            // lowest byte can stand for the grey level.
            QCOMPARE(p >> 24, 0xffu);
            QCOMPARE((p >> 16) & 0xff, p & 0xff);
            QCOMPARE((p >> 8) & 0xff, p & 0xff);
            got << int(p & 0xff);
        }
        QCOMPARE(got, out);
    }

    // Down as across: a single bright pixel in a 3 x 3 image becomes the
    // product of the two 1 2 1 weights, and the channels stay apart.
    void soften_pixels_down_and_channels() {
        // Opaque black all round, so the colour found in the other pixels can come from the centre
        // alone.
        std::vector<std::uint32_t> px(9, 0xff000000u);
        px[4] = 0xffff8010u;  // red 255, green 128, blue 16
        soften_pixels(px.data(), 3, 3, 3);
        // Red goes 255, 128, 64, green 128, 64, 32 and blue 16, 8, 4, which makes 0x40, 0x20 and
        // 0x04. A carry from one channel into the next would show up here.
        QCOMPARE(px[4], 0xff402004u);  // / 4 across, / 4 down, rounded each time
        // The corner gets a quarter both ways, 255 to 64 to 16 = 0x10. The pixel above the centre
        // gets half across and a quarter down, 255 to 128 to 32 = 0x20.
        QCOMPARE(px[0] & 0xff0000u, 0x100000u);
        QCOMPARE(px[1] & 0xff0000u, 0x200000u);
    }

    void crop_data() {
        QTest::addColumn<int>("period");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QList<double>>("box");
        // Refused rows carry this empty list; crop() returns before it would index into it.
        const QList<double> none;
        // -4800 / 18.75 = -256 bins, and at 1000 ms per row 300 s are 300 rows.
        QTest::newRow("middle half, newest 300 rows")
            << 1000 << QStringList{"-4800", "4800", "0", "300"} << true
            << QList<double>{-256, 256, 0, 300};
        // 150 s / 0.5 s = 300 rows. The period leaves the frequency side alone: 9600 / 18.75 =
        // 512.
        QTest::newRow("500 ms period doubles the rows")
            << 500 << QStringList{"-9600", "9600", "0", "150"} << true
            << QList<double>{-512, 512, 0, 300};
        // Fractions of a bin or row are kept, not snapped to whole cells: -9.375 / 18.75 = -0.5.
        QTest::newRow("spaces, exponent, fractions")
            << 1000 << QStringList{" -9.375 ", "1.875e1", "0.5", "2"} << true
            << QList<double>{-0.5, 1, 0.5, 2};
        // The box is not clamped to the data, which ends at bin 512 and row 600.
        QTest::newRow("wider than the history is accepted")
            << 1000 << QStringList{"-19200", "19200", "100", "1200"} << true
            << QList<double>{-1024, 1024, 100, 1200};
        QTest::newRow("f1 equal to f2")
            << 1000 << QStringList{"100", "100", "0", "10"} << false << none;
        QTest::newRow("f1 above f2")
            << 1000 << QStringList{"200", "100", "0", "10"} << false << none;
        QTest::newRow("t1 negative")
            << 1000 << QStringList{"-10", "10", "-1", "10"} << false << none;
        QTest::newRow("t1 equal to t2")
            << 1000 << QStringList{"-10", "10", "5", "5"} << false << none;
        QTest::newRow("letters in f1")
            << 1000 << QStringList{"abc", "10", "0", "10"} << false << none;
        // The second character is a capital letter O, not a zero, so the text is no number.
        QTest::newRow("letters in f2")
            << 1000 << QStringList{"-10", "1O", "0", "10"} << false << none;
        QTest::newRow("letters in t1")
            << 1000 << QStringList{"-10", "10", "x", "10"} << false << none;
        QTest::newRow("empty t2") << 1000 << QStringList{"-10", "10", "0", ""} << false << none;
        // Qt's number parsing accepts "nan" and "inf" as doubles, so a successful conversion is
        // not enough; "inf" in the next row would even pass f1 < f2.
        QTest::newRow("nan") << 1000 << QStringList{"nan", "10", "0", "10"} << false << none;
        QTest::newRow("infinite band")
            << 1000 << QStringList{"-10", "inf", "0", "10"} << false << none;
    }

    void crop() {
        QFETCH(int, period);
        QFETCH(QStringList, fields);
        QFETCH(bool, accepted);
        QFETCH(QList<double>, box);
        const auto got =
            crop_view_box(fields[0], fields[1], fields[2], fields[3], plot_params(period, 1024, 600));
        QCOMPARE(got.has_value(), accepted);
        if (!got) return;
        // QCOMPARE allows doubles a tiny relative difference, which leaves no slack where the
        // expected value is 0.
        QCOMPARE(got->x0, box[0]);
        QCOMPARE(got->x1, box[1]);
        QCOMPARE(got->y0, box[2]);
        QCOMPARE(got->y1, box[3]);
    }

    void refusal_message() {
        QCOMPARE(crop_refused_title, QStringLiteral("Invalid value"));
        QCOMPARE(crop_refused_text,
                 QString::fromUtf8("Entered values must be floats and must meet these "
                                   "requirements: \nf\u2081 < f\u2082 and 0 <= t\u2081 < t\u2082"));
    }

    void reset_texts_data() {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("offset_from_text");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("start values")
            << 1000 << 600 << false << QStringList{"-9600", "9600", "0", "600"};
        // The depth stays at 600 rows, but at 0.5 s each they span 300 s.
        QTest::newRow("500 ms period")
            << 500 << 600 << false << QStringList{"-9600", "9600", "0", "300"};
        // 601 rows of 0.333 s span 200.133 s, written as the whole number 200.
        QTest::newRow("span cut toward zero")
            << 333 << 601 << false << QStringList{"-9600", "9600", "0", "200"};
        // The same number gives another text: a value made by from_text is written with its ".0",
        // while the time texts stay whole numbers.
        QTest::newRow("offset read from text")
            << 1000 << 600 << true << QStringList{"-9600.0", "9600.0", "0", "600"};
    }

    void reset_texts() {
        QFETCH(int, period);
        QFETCH(int, depth);
        QFETCH(bool, offset_from_text);
        QFETCH(QStringList, texts);
        const RealParameter offset =
            offset_from_text ? RealParameter::from_text(9600) : RealParameter(9600);
        const CropTexts t = reset_crop_texts(plot_params(period, 1024, depth, offset));
        // The extra parentheses keep the preprocessor from taking the commas inside the braces as
        // separators of macro arguments.
        QCOMPARE((QStringList{t.f1, t.f2, t.t1, t.t2}), texts);
        // The full box is in bins and rows, so the period does not change it, unlike the seconds
        // in t2.
        const ViewBox full = full_view_box(plot_params(period, 1024, depth));
        QCOMPARE(full.x0, -512.0);
        QCOMPARE(full.x1, 512.0);
        QCOMPARE(full.y0, 0.0);
        QCOMPARE(full.y1, double(depth));
    }

    void readout_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("centre");  // Hz, 0: none
        QTest::addColumn<int>("clock");      // 0: off, else the zone's offset in hours, 99 UTC
        QTest::addColumn<QString>("text");   // empty: the title keeps its text
        // The column is x + 512 and the row is the whole part of y, so this reads row 0, column
        // 512, where 3.14159 is stored.
        QTest::newRow("centre line, top edge")
            << 0.0 << 0.0 << 0.0 << 0 << expected_readout("0.00", "0.00", "3.14");
        QTest::newRow("one bin right")
            << 1.0 << 0.0 << 0.0 << 0 << expected_readout("18.75", "0.00", "-2.50");
        // The cell comes from rounding down, to column 513 of row 0, but the frequency uses the
        // exact position: 1.8 * 18.75 = 33.75.
        QTest::newRow("inside the cell")
            << 1.8 << 0.99 << 0.0 << 0 << expected_readout("33.75", "0.99", "-2.50");
        QTest::newRow("left edge, row 1")
            << -512.0 << 1.5 << 0.0 << 0 << expected_readout("-9600.00", "1.50", "7.00");
        QTest::newRow("empty cell")
            << -100.0 << 599.0 << 0.0 << 0 << expected_readout("-1875.00", "599.00", "nan");
        QTest::newRow("negative NaN cell")
            << 0.0 << 2.0 << 0.0 << 0 << expected_readout("0.00", "2.00", "nan");
        // The area is half open: 512 and 600 are the first positions past the last column and row,
        // while -512 and 0 still belong to it.
        QTest::newRow("right edge") << 512.0 << 10.0 << 0.0 << 0 << QString();
        QTest::newRow("bottom edge") << 10.0 << 600.0 << 0.0 << 0 << QString();
        QTest::newRow("left of the data") << -512.01 << 10.0 << 0.0 << 0 << QString();
        QTest::newRow("above the data") << 10.0 << -0.01 << 0.0 << 0 << QString();
        // The user's choices: the absolute frequency, the row's clock time.
        QTest::newRow("100 MHz centre")
            << 1.0 << 0.0 << 100e6 << 0 << expected_readout("100.02 MHz", "0.00", "-2.50", "");
        // A centre of 1 Hz already turns on absolute frequencies. The unit does not follow the
        // value under the cursor: 1 Hz is shown in MHz and rounds to 0.00.
        QTest::newRow("1 Hz centre")
            << 0.0 << 0.0 << 1.0 << 0 << expected_readout("0.00 MHz", "0.00", "3.14", "");
        // 6 GHz - 512 * 18.75 kHz = 5.9904 GHz. Two decimals would hide a step of one bin,
        // 0.00001875 GHz.
        QTest::newRow("6 GHz centre, left edge")
            << -512.0 << 1.5 << 6e9 << 0 << expected_readout("5.99040 GHz", "1.50", "7.00", "");
        QTest::newRow("clock: the row's time after the text")
            << 0.0 << 0.5 << 0.0 << 99
            << expected_readout("0.00", "0.50", "3.14") +
                   "<span style='color: white'>, 2026-12-15 23:59:59.875 UTC</span>";
        // Row 1 is a second older than row 0, and the two-hour offset carries it into the next
        // day. Its amplitude is nan because column 512 gets 3.14159 after that row was pushed.
        QTest::newRow("clock, local zone")
            << 0.0 << 1.5 << 0.0 << 2
            << expected_readout("0.00", "1.50", "nan") +
                   "<span style='color: white'>, 2026-12-16 01:59:58.875 local</span>";
        QTest::newRow("clock, a row without a time")
            << 0.0 << 2.0 << 0.0 << 99 << expected_readout("0.00", "2.00", "nan");
        QTest::newRow("clock and centre, outside") << 512.0 << 10.0 << 100e6 << 99 << QString();
    }

    void readout() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, centre);
        QFETCH(int, clock);
        QFETCH(QString, text);
        const ViewerParameters p = plot_params(1000, 1024, 600);
        WaterfallBuffer h(600, 1024);
        // One vector serves the three pushes, so edits add up: rows 1 and 0 both hold 7.0 in
        // column 0, while -2.5 is in row 0 alone.
        std::vector<double> row(1024, NAN);
        row[512] = -std::nan("");  // sign bit set: printf would write "-nan"
        h.push_row(row);           // becomes row 2, without a time
        row[0] = 7.0;
        h.push_row(row, late - 1000);  // row 1
        row[512] = 3.14159;
        row[513] = -2.5;
        h.push_row(row, late);  // row 0
        // The times as a view keeps them: the same ring.
        std::vector<std::int64_t> ring(600);
        // physical(r) turns the age r into a storage slot; the times must lie in the same slots as
        // the rows for head() to fit both.
        for (int r = 0; r < 600; ++r) ring[size_t(h.physical(r))] = h.row_time(r);
        const RowTimes times{ring, h.head()};
        ReadoutChoices choices;
        choices.absolute =
            frequency_labels::absolute_band(centre, p.freq_offset * 1000.0, p.freq_scale * 1000.0);
        // A pointer is stored, so times is declared outside the condition and outlives the calls
        // below.
        if (clock) choices.times = &times;
        if (clock != 0 && clock != 99) {
            // QTimeZone takes seconds east of UTC, so 2 becomes 7200. For 99 the default zone
            // stays, which the rows expect to read as UTC.
            choices.zone = QTimeZone(clock * 3600);
            choices.zone_name = QStringLiteral("local");
        }
        const auto got = readout_text(x, y, p, h, choices);
        // A missing readout turns into a null QString, which equals the empty text of the rows
        // outside the plot.
        QCOMPARE(got.value_or(QString()), text);
        // Without choices, exactly the specified text.
        if (centre == 0 && clock == 0) QCOMPARE(readout_text(x, y, p, h), got);
    }

    void readout_of_a_smaller_history_reads_nan() {
        // Right after new parameters the old history may still be the smaller one.
        const auto got = readout_text(300, 500, plot_params(1000, 1024, 600), WaterfallBuffer(10, 16));
        // Position 300, 500 lies inside the 1024 x 600 plot of the parameters, so there is a text,
        // although the 16 x 10 buffer has no such cell.
        QVERIFY(got.has_value());
        QVERIFY(got->contains("A = nan dB"));
    }

    void gate_passes_first_at_once_and_holds_the_rest() {
        RateGate g(17);
        QVERIFY(g.arrive(1000));
        QVERIFY(!g.arrive(1005));
        QVERIFY(!g.arrive(1010));
        QVERIFY(g.holding());
        // The wait runs from the move passed at 1000, so 1000 + 17; the arrivals at 1005 and 1010
        // do not push it back.
        QCOMPARE(g.due(), 1017);
        QVERIFY(!g.fire(1016));
        // Firing counts as a pass and starts a new interval at 1017, so the move at 1040, 23 ms
        // later, goes straight through.
        QVERIFY(g.fire(1017));
        QVERIFY(!g.holding());
        QVERIFY(!g.fire(1040));   // nothing held
        QVERIFY(g.arrive(1040));  // quiet for longer than the interval
    }

    void gate_over_a_long_burst() {
        // Moves every 2 ms for 200 ms, the timer firing whenever something is due.
        RateGate g(17);
        std::vector<int> passed;
        int last_arrival = 0;
        for (int t = 0; t <= 200; ++t) {
            // The timer comes before the arrival of the same millisecond: at 34 the held move
            // leaves first, and the move arriving at 34 then waits until 51.
            if (g.holding() && t >= g.due() && g.fire(t)) passed.push_back(t);
            if (t % 2 == 0) {
                last_arrival = t;
                if (g.arrive(t)) passed.push_back(t);
            }
        }
        // The burst ends with a move still held: passes fall on multiples of 17 up to 187, and the
        // moves from 188 to 200 leave together at 204.
        while (g.holding()) {
            const int t = int(g.due());
            QVERIFY(g.fire(t));
            passed.push_back(t);
        }
        QVERIFY(passed.size() >= 2);
        for (size_t i = 1; i < passed.size(); ++i) QVERIFY(passed[i] - passed[i - 1] >= 17);
        // The last move was passed on after it arrived.
        QVERIFY(passed.back() >= last_arrival);
        QVERIFY(passed.back() < last_arrival + 17);
    }

    void si_prefix_data() {
        QTest::addColumn<double>("magnitude");
        QTest::addColumn<QString>("label");
        QTest::newRow("9.6 MHz") << 9.6e6 << "Frequency Offset (MHz)";
        QTest::newRow("999 kHz") << 999e3 << "Frequency Offset (kHz)";
        // The limit belongs to the larger prefix: exactly 1000 is already kHz.
        QTest::newRow("1 kHz") << 1e3 << "Frequency Offset (kHz)";
        QTest::newRow("600 Hz") << 600.0 << "Frequency Offset (Hz)";
        QTest::newRow("0.5 Hz") << 0.5 << "Frequency Offset (mHz)";
        // Zero has no order of magnitude, so it has to be handled apart and gets no prefix.
        QTest::newRow("zero") << 0.0 << "Frequency Offset (Hz)";
        // Past the largest prefix in use, 1e24, the choice stays there instead of running off the
        // end.
        QTest::newRow("beyond yotta") << 1e30 << "Frequency Offset (YHz)";
    }

    void si_prefix() {
        QFETCH(double, magnitude);
        QFETCH(QString, label);
        QCOMPARE(axis_label("Frequency Offset", "Hz", si_prefix_for(magnitude)), label);
    }
};

// Starts a QCoreApplication, so no display is needed; a test that creates widgets could not run
// under it.
QTEST_GUILESS_MAIN(TestPlot2dLogic)
#include "test_plot2d_logic.moc"
