// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "sources/spectrum_decoder.h"
#include "tools/code_encoder.h"
#include "tools/demo_spectrum.h"

namespace {
// Magnitude of a code byte worked out from its bit fields, independently of the encoder.
double magnitude_of(int code) {
    // The low three bits are the factor and the upper five the power of two: code 27 is 3 and 3,
    // so 3 * 2^3 = 24.
    return double(code & 7) * std::pow(2.0, code >> 3);
}

// Works on a copy, as nth_element reorders it. Of an even count it gives the upper middle value,
// index 2 of 4; the input must not be empty.
double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}
}  // namespace

class TestDemoSignal : public QObject {
    Q_OBJECT
  private slots:
    void own_magnitude_round_trips() {
        for (int b = 0; b < 256; ++b) {
            // With the low bits 0 the magnitude is 0 whatever the exponent, so these codes have no
            // value of their own to bring back.
            if (b % 8 == 0) continue;
            const std::uint8_t back = encode_magnitude(magnitude_of(b));
            // Magnitudes are compared and not bytes, since codes can share one: 2 is 2 * 1 and 9
            // is 1 * 2.
            QVERIFY2(magnitude_of(back) == magnitude_of(b),
                     qPrintable(QString("code %1 came back as %2").arg(b).arg(back)));
        }
    }

    void nearest_between_neighbours() {
        std::map<double, int> ladder;  // distinct magnitudes, ascending
        // emplace() leaves an existing key alone, so a shared magnitude makes one step and no gap
        // is 0.
        for (int b = 0; b < 256; ++b) ladder.emplace(magnitude_of(b), b);
        // Starts at the second step so that each has one below it. Between 7 and 8 the probes are
        // 7.49, 7.5 and 7.51, wanting 7, 7 and 8.
        for (auto hi = std::next(ladder.begin()); hi != ladder.end(); ++hi) {
            const auto lo = std::prev(hi);
            const double gap = hi->first - lo->first;
            const struct {
                double value;
                double expected;
            } probes[] = {{lo->first + 0.49 * gap, lo->first},
                          {lo->first + 0.5 * gap, lo->first},  // a tie goes down
                          {lo->first + 0.51 * gap, hi->first}};
            for (const auto& p : probes)
                QVERIFY2(magnitude_of(encode_magnitude(p.value)) == p.expected,
                         qPrintable(QString("%1 gave %2, wanted %3")
                                        .arg(p.value, 0, 'g', 17)
                                        .arg(magnitude_of(encode_magnitude(p.value)))
                                        .arg(p.expected)));
        }
    }

    void out_of_range_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("magnitude");
        // The magnitude of code 255, the largest a byte can hold; anything above it must stop
        // there and not wrap round.
        const double top = 7 * std::pow(2.0, 31);
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("negative") << -5.0 << 0.0;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0.0;
        QTest::newRow("minus inf") << -std::numeric_limits<double>::infinity() << 0.0;
        QTest::newRow("largest") << top << top;
        QTest::newRow("above largest") << 1e20 << top;
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << top;
    }
    void out_of_range() {
        QFETCH(double, value);
        QFETCH(double, magnitude);
        QCOMPARE(magnitude_of(encode_magnitude(value)), magnitude);
    }

    // The viewer decodes and centres frames; the carriers must land in the
    // display columns the generator meant, well above the noise floor.
    void carriers_where_the_viewer_shows_them_data() {
        QTest::addColumn<int>("bins");
        QTest::newRow("1024") << 1024;
        QTest::newRow("4096") << 4096;
        // An odd length has no equal halves, so a centring that is off by one column would show
        // here.
        QTest::newRow("odd 1001") << 1001;
    }
    void carriers_where_the_viewer_shows_them() {
        QFETCH(int, bins);
        DemoSpectrum spectrum(bins, 10.0);
        const int frames = 20;
        // Averaging 20 frames evens out noise that could hide a carrier or look like one in a
        // single frame.
        std::vector<double> mean(size_t(bins), 0.0);
        std::vector<double> row(static_cast<size_t>(bins));
        for (int f = 0; f < frames; ++f) {
            const auto& frame = spectrum.next_frame();
            QCOMPARE(frame.size(), size_t(bins) + 1);
            QCOMPARE(frame[0], FRAME_SYNC);
            // The decoder takes the codes without the sync byte and fills row in display order,
            // the order that carrier_columns() uses.
            decode_spectrum_frame(std::span(frame).subspan(1), row);
            for (int c = 0; c < bins; ++c) mean[size_t(c)] += row[size_t(c)] / frames;
        }
        // Levels are 0.2 log10(magnitude): 0.2 is 20 dB.
        const double floor = median(mean);
        // The median serves as the floor while carriers fill less than half the columns. A level
        // 0.2 above it means ten times the magnitude.
        for (const int column : spectrum.carrier_columns())
            QVERIFY2(mean[size_t(column)] > floor + 0.2,
                     qPrintable(QString("column %1: %2, floor %3")
                                    .arg(column)
                                    .arg(mean[size_t(column)])
                                    .arg(floor)));
        // The edges of the passband roll off below the floor in the middle.
        QVERIFY(mean[0] < floor && mean[size_t(bins) - 1] < floor);
    }
};

// Plain computation, so no application object is made.
QTEST_APPLESS_MAIN(TestDemoSignal)
#include "test_demo_signal.moc"
