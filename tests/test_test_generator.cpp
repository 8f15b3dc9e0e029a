// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <cmath>
#include <numeric>
#include <vector>

#include "sources/test_generator.h"

// Checks the rows TestGenerator makes, first the bare curve from shape() and then what make_row()
// adds to it: an offset, a height factor and noise. rows() takes these apart again, with the bare
// curve as its yardstick: the factor comes from the sum over the row, the noise from what is left.
// The last test takes odd lengths and a minimum above the maximum, and checks finite values, a
// floor and the place of the peak.
class TestTestGenerator : public QObject {
    Q_OBJECT
  private slots:
    void shape_halves() {
        std::vector<double> row(1024);
        TestGenerator::shape(row, 1.0);
        QCOMPARE(row[0], 1.0);
        QCOMPARE(row[1023], 1.0);
        // An even row has two equal middle columns: the exponent ends one half at 2.5 and starts
        // the other there.
        QVERIFY(std::fabs(row[511] - std::exp(2.5)) < 1e-12);
        QVERIFY(std::fabs(row[512] - std::exp(2.5)) < 1e-12);
        for (int i = 0; i < 511; ++i) QVERIFY(row[size_t(i)] < row[size_t(i) + 1]);
        // Two points: the rising half holds 0, the falling half 2.5.
        std::vector<double> two(2);
        TestGenerator::shape(two, 1.0);
        QCOMPARE(two[0], 1.0);
        QVERIFY(std::fabs(two[1] - std::exp(2.5)) < 1e-12);
    }

    void rows_data() {
        QTest::addColumn<double>("amp_min");
        QTest::addColumn<double>("amp_max");
        QTest::newRow("start values") << 0.0 << 25.0;
        QTest::newRow("amp_min 10") << 10.0 << 25.0;
    }
    void rows() {
        QFETCH(double, amp_min);
        QFETCH(double, amp_max);
        TestGenerator g(12345);
        std::vector<double> unit(1024), row(1024);
        TestGenerator::shape(unit, 1.0);
        const double unit_sum = std::accumulate(unit.begin(), unit.end(), 0.0);
        QSet<int> heights;
        for (int n = 0; n < 200; ++n) {
            g.make_row(row, amp_min, amp_max);
            // Recover the height factor: it is one of 1.5 ... 1.9.
            double lifted = 0;
            // Over 1024 columns the noise nearly cancels, so the sum divided by the bare curve's
            // sum gives the factor: 1.702 becomes 17 tenths.
            for (double v : row) lifted += v - amp_min;
            const double k = lifted / unit_sum;
            const int tenths = int(std::lround(k * 10));
            QVERIFY2(std::fabs(k * 10 - tenths) < 0.05 && tenths >= 15 && tenths <= 19,
                     qPrintable(QString::number(k)));
            heights.insert(tenths);
            // The rest is noise of the expected spread.
            double sq = 0;
            for (size_t i = 0; i < row.size(); ++i) {
                const double r = row[i] - amp_min - tenths * 0.1 * unit[i];
                sq += r * r;
            }
            const double sd = std::sqrt(sq / double(row.size()));
            const double expected = (amp_max - amp_min) / 100;
            // For 0 to 25 the expected spread is 0.25, and the measured one may be off by 0.0375.
            QVERIFY2(std::fabs(sd - expected) < 0.15 * expected, qPrintable(QString::number(sd)));
        }
        QCOMPARE(heights.size(), 5);  // every height factor turns up
    }

    void odd_length_and_negative_spread() {
        TestGenerator g(7);
        for (size_t n : {size_t(1), size_t(7), size_t(1023)}) {
            std::vector<double> row(n);
            g.make_row(row, 30.0, 10.0);  // minimum above maximum
            for (double v : row) QVERIFY(std::isfinite(v) && v > 20);
            // The middle column holds the peak.
            const double peak = *std::max_element(row.begin(), row.end());
            // The middle is column 0, 3 or 511; noise may lift a neighbour above it, hence the
            // tolerance.
            QVERIFY(std::fabs(row[n / 2] - peak) < 1.5);
        }
    }
};

QTEST_APPLESS_MAIN(TestTestGenerator)
#include "test_test_generator.moc"
