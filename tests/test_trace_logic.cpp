// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum trace's arithmetic without widgets: holds and average, the
// per-pixel envelope, peak snapping and the marker texts.
#include <QtTest>
#include <cmath>
#include <limits>
#include <vector>

#include "views/trace/peak_search.h"
#include "views/trace/trace_envelope.h"
#include "views/trace/trace_markers.h"
#include "views/trace/trace_statistics.h"

namespace {
// Stands for a cell without a value. NaN is unequal even to itself, so the checks below go through
// std::isnan or same() and not through ==.
constexpr double no_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using Rows = QList<QList<double>>;

// Treats two NaNs as equal, which lets a missing value be an expected result. Infinities must
// match in sign and are compared before the subtraction, because inf - inf is NaN and would fail
// the tolerance test. Finite values may differ by 1e-12, scaled by b once |b| exceeds 1, so b
// should be the expected value.
bool same(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) || std::isinf(b)) return a == b;
    return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b));
}

// The column's values in push order.
std::vector<double> column(const Rows& rows, int c) {
    std::vector<double> v;
    for (const auto& r : rows) v.push_back(r[c]);
    return v;
}

// The exponential average written out as its weighted sum: the first finite
// value x1 keeps weight (1 - w)^(k-1), each later xi gets w (1 - w)^(k-i).
double weighted_sum(const std::vector<double>& values, double w) {
    // NaN and infinities are dropped before the weights are assigned, so a skipped row does not
    // age the earlier values. With w = 0.5 and values 4, NaN, 2, 8 the sum is 0.25 * 4 + 0.25 * 2
    // + 0.5 * 8 = 5.5, the same as averaging step by step: 4, 3, 5.5.
    std::vector<double> x;
    for (double v : values)
        if (std::isfinite(v)) x.push_back(v);
    // Without this return, k - 1 would wrap around for k = 0 and x[0] would read an empty vector.
    if (x.empty()) return no_value;
    const size_t k = x.size();
    double sum = std::pow(1 - w, double(k - 1)) * x[0];
    for (size_t i = 1; i < k; ++i) sum += w * std::pow(1 - w, double(k - 1 - i)) * x[i];
    return sum;
}

// Bin c covers view x c - N/2 ... c - N/2 + 1, as on the plot.
TraceEnvelope::Axis axis(double lower, double upper, int left, int width) {
    return {lower, upper, left, width};
}
}  // namespace

// Qt Test runs each private slot as a test, except that a slot named like another plus _data fills
// the table for that other one, which then runs once per table row. QFETCH finds a column by its
// name, so the variable names in a test must match the addColumn strings. Each test builds its own
// objects, so no state passes between tests or table rows. Expected values come from the tables or
// from a plain recomputation next to the check.
class TestTraceLogic : public QObject {
    Q_OBJECT
  private slots:
    // The rows of one case must have equal length: the test sizes the statistics from the first
    // row, and a row of another length would start them over.
    void holds_and_average_data() {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<double>("tau");
        QTest::newRow("N 1, one row") << Rows{{2.5}} << 10.0;
        QTest::newRow("N 1, falling then rising") << Rows{{3}, {1}, {2}, {5}, {4}} << 10.0;
        QTest::newRow("odd N, NaN cells") << Rows{{no_value, 1, 2},
                                                  {0.5, no_value, 3},
                                                  {no_value, no_value, no_value},
                                                  {1.5, 4, -2}}
                                          << 10.0;
        // Bin 0 must end as NaN in both holds and the average, while bin 1 works normally beside
        // it.
        QTest::newRow("a bin that never has a value") << Rows{{no_value, 1}, {no_value, 2}} << 3.0;
        // In bin 0 the values 1, inf, 3, 2 give a max hold of inf and a min hold of 1, but the
        // average uses only 1, 3, 2. In bin 1 the first value is -inf, so the average starts at 2,
        // in the second row.
        QTest::newRow("infinities held, not averaged")
            << Rows{{1, -inf, 0}, {inf, 2, 0}, {3, 1, -inf}, {2, 0, 5}} << 10.0;
        // Even here the average is not just the last row: w is 1 - 1/e, about 0.632, so bin 0 goes
        // 0, 6.32, 5.49.
        QTest::newRow("time constant 1 row") << Rows{{0, 10}, {10, 0}, {5, 5}} << 1.0;
        QTest::newRow("long time constant") << Rows{{0.2, -0.1, 1.9, 2.04, 0.7},
                                                    {0.1, 0.0, 1.8, 2.0, 0.6},
                                                    {0.3, -0.2, 2.0, 1.9, no_value}}
                                            << 100.0;
    }
    void holds_and_average() {
        QFETCH(Rows, rows);
        QFETCH(double, tau);
        const int n = int(rows.first().size());
        TraceStatistics stats(n);
        stats.set_time_constant(tau);
        // Taken before the first row, so that the comparison after the loop notices if adding rows
        // moved the buffer.
        const double* max_storage = stats.max_hold().data();
        for (const auto& r : rows) stats.add_row(std::vector<double>(r.begin(), r.end()));
        QCOMPARE(stats.max_hold().data(), max_storage);  // rows are added in place
        QCOMPARE(stats.rows_seen(), std::uint64_t(rows.size()));

        // The weight of a new row for a time constant of tau rows; tau = 10 gives about 0.095.
        // After tau further rows an old value keeps 1/e of its weight.
        const double w = 1 - std::exp(-1 / tau);
        for (int c = 0; c < n; ++c) {
            const auto values = column(rows, c);
            double hi = no_value, lo = no_value;
            for (double v : values) {
                if (std::isnan(v)) continue;
                // The first value has to replace the NaN explicitly: std::max(NaN, v) returns its
                // first argument, so hi would stay NaN for good. Infinities pass through here,
                // unlike in weighted_sum().
                hi = std::isnan(hi) ? v : std::max(hi, v);
                lo = std::isnan(lo) ? v : std::min(lo, v);
            }
            QVERIFY2(same(stats.max_hold()[size_t(c)], hi), qPrintable(QString::number(c)));
            QVERIFY2(same(stats.min_hold()[size_t(c)], lo), qPrintable(QString::number(c)));
            QVERIFY2(same(stats.average()[size_t(c)], weighted_sum(values, w)),
                     qPrintable(QStringLiteral("bin %1: %2 vs %3")
                                    .arg(c)
                                    .arg(stats.average()[size_t(c)])
                                    .arg(weighted_sum(values, w))));
        }
    }

    void reset_and_length_change() {
        TraceStatistics stats(3);
        stats.add_row(std::vector<double>{1, 2, 3});
        // A reset to the same length must still forget the rows: the count returns to 0 and the
        // bins to NaN.
        stats.reset(3);
        QCOMPARE(stats.rows_seen(), std::uint64_t(0));
        QVERIFY(std::isnan(stats.max_hold()[0]) && std::isnan(stats.average()[2]));
        // A row of another length starts over at that length.
        stats.add_row(std::vector<double>{1, 2, 3});
        stats.add_row(std::vector<double>{7, 8, 9, 10, 11});
        QCOMPARE(stats.bins(), 5);
        QCOMPARE(stats.rows_seen(), std::uint64_t(1));
        // A min hold still carrying the old rows would give 1 here instead of 7.
        QCOMPARE(stats.min_hold()[0], 7.0);
        // The time constant stays at least one row.
        stats.set_time_constant(0.1);
        QCOMPARE(stats.time_constant(), 1.0);
        QCOMPARE(TraceStatistics().time_constant(), 10.0);
    }

    // The cases put from about 12 bins (4096 / 333) to 131 bins (65536 / 500) on one pixel, where
    // picking single bins or averaging them would lose the spike.
    void envelope_keeps_a_one_bin_spike_data() {
        QTest::addColumn<int>("bins");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("spike");
        QTest::newRow("N 65536 on 500 px, middle") << 65536 << 500 << 40000;
        QTest::newRow("N 65536 on 1100 px, first bin") << 65536 << 1100 << 0;
        QTest::newRow("N 65536 on 1100 px, last bin") << 65536 << 1100 << 65535;
        QTest::newRow("N 4096 on 333 px") << 4096 << 333 << 1234;
    }
    void envelope_keeps_a_one_bin_spike() {
        QFETCH(int, bins);
        QFETCH(int, width);
        QFETCH(int, spike);
        std::vector<double> row(size_t(bins), 0.25);
        row[size_t(spike)] = 9.0;
        TraceEnvelope env;
        // The view spans exactly the data, from the left edge of bin 0 at -bins / 2 to the right
        // edge of the last bin. The left edge of 71 px must not shift the columns, which are
        // indexed from 0.
        env.set_geometry(bins, -bins / 2.0, axis(-bins / 2.0, bins / 2.0, 71, width));
        TraceEnvelope::Columns out;
        env.compute(row, out);
        QCOMPARE(env.width(), width);
        int spiked = 0;
        for (int j = 0; j < width; ++j) {
            // This holds for the spike's column too, because several bins share a column and the
            // others there are at 0.25.
            QCOMPARE(out.low[size_t(j)], 0.25);  // every column has bins, none a gap
            spiked += out.high[size_t(j)] == 9.0;
        }
        // Neighbouring columns must not share the spike's bin, or it would be drawn two pixels
        // wide.
        QCOMPARE(spiked, 1);
        // The spike's column is the pixel its bin lands on.
        const double px = (spike + 0.5) / bins * width;
        const int j = int(px);
        QCOMPARE(out.high[size_t(std::clamp(j, 0, width - 1))], 9.0);
    }

    // Zoomed in, each column shows the bin under its pixel centre, which is
    // how the waterfall image samples its cells.
    void envelope_columns_follow_pixel_centres_data() {
        QTest::addColumn<int>("bins");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<int>("width");
        QTest::newRow("100 bins on 800 px") << 1024 << -37.3 << 62.7 << 800;
        QTest::newRow("odd N, 7 bins on 613 px") << 9 << -4.5 << 2.5 << 613;
        QTest::newRow("N 1 on 300 px") << 1 << -0.5 << 0.5 << 300;
        // The data covers -8 to 8, so the columns left of -8, 0 to 109, have no bin and must be
        // gaps.
        QTest::newRow("view beyond the data") << 16 << -12.2 << 3.9 << 421;
    }
    void envelope_columns_follow_pixel_centres() {
        QFETCH(int, bins);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(int, width);
        const double offset = -bins / 2.0;
        std::vector<double> row(static_cast<size_t>(bins));
        // Each bin has its own level, so a column's value tells which bin it was taken from.
        for (int c = 0; c < bins; ++c) row[size_t(c)] = 100.0 + c;
        TraceEnvelope env;
        const int left = 50;
        env.set_geometry(bins, offset, axis(lower, upper, left, width));
        TraceEnvelope::Columns out;
        env.compute(row, out);
        for (int j = 0; j < width; ++j) {
            const double x = lower + (j + 0.5) / width * (upper - lower);
            // In the first case column 0 has its centre at x = -37.2375; minus the offset of -512
            // that is 474.76, so bin 474 with level 574. The floor matters left of the data: a
            // cast would turn -0.5 into bin 0.
            const double bin = std::floor(x - offset);
            if (bin < 0 || bin >= bins) {
                QVERIFY2(std::isnan(out.high[size_t(j)]), qPrintable(QString::number(j)));
                continue;
            }
            // With more than one pixel per bin a column shows a single bin, so low and high
            // coincide.
            QCOMPARE(out.low[size_t(j)], 100.0 + bin);
            QCOMPARE(out.high[size_t(j)], 100.0 + bin);
        }
    }

    void envelope_gaps_and_zoomed_out_columns() {
        // 64 bins on 10 px, 6.4 bins a column: bins 0 ... 9 (the first two
        // columns) hold no value, the rest are numbered.
        std::vector<double> row(64, no_value);
        for (int c = 10; c < 64; ++c) row[size_t(c)] = c;
        row[40] = inf;
        TraceEnvelope env;
        env.set_geometry(64, -32, axis(-32, 32, 0, 10));
        TraceEnvelope::Columns out;
        env.compute(row, out);
        // Column 1 has its centre at 1.5 * 6.4 = 9.6, in bin 9, the last one without a value; bin
        // 10 must not show up in it.
        QVERIFY(std::isnan(out.low[0]) && std::isnan(out.high[1]));  // a gap, not a zero
        double top = -1;
        for (int j = 2; j < 10; ++j) {
            // Comparisons with NaN are false, so this also rules out gaps in columns 2 to 9.
            QVERIFY(out.low[size_t(j)] <= out.high[size_t(j)]);
            // Each column covers the bin under its centre.
            const int centre = int((j + 0.5) * 6.4);
            QVERIFY(out.low[size_t(j)] <= row[size_t(centre)] || centre == 40);
            top = std::max(top, out.high[size_t(j)]);
        }
        // An infinite level has to reach the envelope, not be skipped like a missing value.
        QCOMPARE(top, inf);
        // The same geometry again keeps the table; a new row is one pass.
        row[40] = 3;
        env.set_geometry(64, -32, axis(-32, 32, 0, 10));
        env.compute(row, out);
        // The infinity from the previous pass must be gone. Column 6 has its centre at 6.5 * 6.4 =
        // 41.6, so its high is the 41 of bin 41, not the 42 of the next bin.
        QCOMPARE(out.high[6], 41.0);
    }

    // The search window is at - radius to at + radius, cut to the row. The highest level in it
    // wins, then the smaller distance to at, then the lower bin.
    void snapping_data() {
        QTest::addColumn<QList<double>>("row");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("snapped");  // -1: nothing
        const QList<double> peaks{0, 1, 5, 1, 0, 0, 2, 7, 2, 0, 0, 3};
        QTest::newRow("onto the peak beside the click") << peaks << 4 << 3 << 7;
        // The window is bins 2 to 6, so the 7 in bin 7 is just out of reach and the 5 in bin 2
        // wins.
        QTest::newRow("small radius finds the nearer peak") << peaks << 4 << 2 << 2;
        QTest::newRow("radius 0 stays") << peaks << 5 << 0 << 5;
        QTest::newRow("window clamped at the end") << peaks << 11 << 4 << 7;
        QTest::newRow("equal levels: nearest wins") << QList<double>{4, 0, 0, 0, 4} << 3 << 3 << 4;
        QTest::newRow("equal and as near: lower bin")
            << QList<double>{4, 0, 0, 0, 4} << 2 << 2 << 0;
        QTest::newRow("NaN skipped") << QList<double>{1, no_value, no_value, 0} << 1 << 1 << 0;
        QTest::newRow("no value in reach")
            << QList<double>{1, no_value, no_value, no_value, 0} << 2 << 1 << -1;
        // A negative level is still a value and can be snapped to.
        QTest::newRow("N 1") << QList<double>{-0.2} << 0 << 5 << 0;
    }
    void snapping() {
        QFETCH(QList<double>, row);
        QFETCH(int, at);
        QFETCH(int, radius);
        QFETCH(int, snapped);
        const std::vector<double> r(row.begin(), row.end());
        const auto got = snap_to_peak(r, at, radius);
        // No bin has index -1, so it can stand for an empty result in the table.
        QCOMPARE(got.value_or(-1), snapped);
    }

    void marker_slots() {
        TraceMarkers m;
        // The bins land in slots 0 to 3 in this order; the checks below rely on that.
        for (int b : {10, 20, 30, 40}) QVERIFY(m.add(b).has_value());
        QVERIFY(!m.add(50));  // four at most
        m.remove(1);
        QCOMPARE(m.count(), 3);
        QCOMPARE(m.add(25).value_or(-1), 1);  // the freed number
        // Removing slot 1 must not renumber the others, so slot 2 still holds its bin.
        QCOMPARE(m.bin(2), 30);
        m.move(3, 44);
        QCOMPARE(m.bin(3), 44);
        // Nearest placed marker to a view x within reach; bin centres at b + 0.5.
        QCOMPARE(m.nearest(26.0, 2).value_or(-1), 1);
        QVERIFY(!m.nearest(35.0, 2));
        m.clear();
        QCOMPARE(m.count(), 0);
        // 10.5 is exactly the centre of the former bin 10, so a marker left behind would be found.
        QVERIFY(!m.nearest(10.5, 100));
    }

    void marker_texts_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<double>("f");
        QTest::addColumn<double>("level");
        QTest::addColumn<bool>("with_first");
        QTest::addColumn<double>("centre");  // Hz, 0: none (start values' band)
        QTest::addColumn<QString>("text");
        // Slot 0 is shown as M1. It gets no difference part even though a first reading is passed,
        // as it is the reference itself.
        QTest::newRow("marker 1") << 0 << -1200.0 << 1.53 << true << 0.0
                                  << QStringLiteral("M1: -1200.00 kHz, 1.53 dB");
        // The differences are this marker minus marker 1: 300 - (-1200) = 1500 kHz and 0.80 - 1.53
        // = -0.73 dB.
        QTest::newRow("marker 2 against marker 1")
            << 1 << 300.0 << 0.8 << true << 0.0
            << QString::fromUtf8("M2: 300.00 kHz, 0.80 dB (\u0394f 1500.00 kHz, \u0394A -0.73 dB)");
        QTest::newRow("marker 4 without marker 1")
            << 3 << 18.75 << 2.04 << false << 0.0 << QStringLiteral("M4: 18.75 kHz, 2.04 dB");
        // A missing level makes the level difference nan as well, while the frequency difference
        // stays valid.
        QTest::newRow("no level")
            << 2 << 0.0 << no_value << true << 0.0
            << QString::fromUtf8("M3: 0.00 kHz, nan dB (\u0394f 1200.00 kHz, \u0394A nan dB)");
        // f is an offset in kHz from the centre: 100 MHz - 1.2 MHz = 98.80 MHz.
        QTest::newRow("100 MHz centre")
            << 0 << -1200.0 << 1.53 << true << 100e6 << QStringLiteral("M1: 98.80 MHz, 1.53 dB");
        QTest::newRow("1 Hz centre, the difference in kHz")
            << 1 << 300.0 << 0.8 << true << 1.0
            << QString::fromUtf8("M2: 0.30 MHz, 0.80 dB (\u0394f 1500.00 kHz, \u0394A -0.73 dB)");
        // The offset of 18.75 kHz gives 6.00001875 GHz, shown with five decimals; two would hide
        // it.
        QTest::newRow("6 GHz centre")
            << 3 << 18.75 << 2.04 << false << 6e9 << QStringLiteral("M4: 6.00002 GHz, 2.04 dB");
    }
    void marker_texts() {
        QFETCH(int, slot);
        QFETCH(double, f);
        QFETCH(double, level);
        QFETCH(bool, with_first);
        QFETCH(double, centre);
        QFETCH(QString, text);
        // The marker 1 reading that the differences in the table are worked out from; changing it
        // means changing those texts.
        const MarkerReading first{-1200.0, 1.53};
        const auto ref = with_first ? std::optional<MarkerReading>(first) : std::nullopt;
        QCOMPARE(marker_text(slot, {f, level}, ref,
                             frequency_labels::absolute_band(centre, 9.6e6, 18750.0)),
                 text);
    }
};

// Supplies main(). The moc output is included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestTraceLogic)
#include "test_trace_logic.moc"
