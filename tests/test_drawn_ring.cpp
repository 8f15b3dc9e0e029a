// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <cmath>
#include <limits>
#include <vector>

#include "views/waterfall/drawn_ring.h"

namespace {
constexpr float inf = std::numeric_limits<float>::infinity();
const QRgb no_value = qRgb(1, 2, 3);

// A table whose colour i reads i in its blue channel.
QVector<QRgb> numbered_lut() {
    QVector<QRgb> lut;
    for (int i = 0; i < 256; ++i) lut.push_back(qRgb(0, 0, i));
    return lut;
}

// Each cell's value is its column, so the colour (levels 0 ... 255) tells
// which column an image column shows.
std::vector<float> numbered_values(int depth, int bins) {
    std::vector<float> v(size_t(depth) * size_t(bins));
    for (int p = 0; p < depth; ++p)
        for (int c = 0; c < bins; ++c) v[size_t(p) * size_t(bins) + size_t(c)] = float(c % 256);
    return v;
}
}  // namespace

class TestDrawnRing : public QObject {
    Q_OBJECT
  private slots:
    void each_pixel_takes_the_column_under_its_centre_data() {
        QTest::addColumn<int>("col0");
        QTest::addColumn<int>("col1");
        QTest::addColumn<int>("width");
        QTest::newRow("whole row, 4 per pixel") << 0 << 4096 << 1024;
        QTest::newRow("uneven ratio") << 0 << 4096 << 733;
        QTest::newRow("a zoomed part") << 1000 << 1900 << 300;
        QTest::newRow("just over one per pixel") << 0 << 1024 << 1000;
        QTest::newRow("fewer columns than pixels: all") << 100 << 164 << 300;
    }
    void each_pixel_takes_the_column_under_its_centre() {
        QFETCH(int, col0);
        QFETCH(int, col1);
        QFETCH(int, width);
        DrawnRing ring;
        ring.set_columns(col0, col1, width);
        const int n = col1 - col0;
        QCOMPARE(ring.columns(), std::min(n, width));
        const double step = double(n) / ring.columns();
        for (int j = 0; j < ring.columns(); ++j) {
            const int c = ring.source_column(j);
            const double centre = col0 + (j + 0.5) * step;
            QVERIFY2(c <= centre && centre < c + 1,
                     qPrintable(QStringLiteral("pixel %1 shows column %2").arg(j).arg(c)));
        }
    }

    // Only what changed is coloured again: a new row at once; after new
    // levels, a new table or other columns, each row when it is asked for.
    void changes_are_followed() {
        const int depth = 5, bins = 64;
        std::vector<float> values = numbered_values(depth, bins);
        DrawnRing ring;
        ring.set_columns(0, bins, 32);
        ring.set_colours(numbered_lut(), 0, 255, no_value);
        ring.update(values, depth, bins);
        ring.colour_all();
        QCOMPARE(ring.take_coloured_count(), depth);
        ring.update(values, depth, bins);
        ring.colour_all();
        QCOMPARE(ring.take_coloured_count(), 0);

        std::fill_n(values.begin() + 2 * bins, bins, 7.0f);
        ring.row_changed(2);
        ring.update(values, depth, bins);
        QCOMPARE(ring.take_coloured_count(), 1);
        QCOMPARE(qBlue(ring.row(2)[10]), 7);
        QCOMPARE(qBlue(ring.row(1)[10]), ring.source_column(10));

        ring.set_colours(numbered_lut(), 0, 510, no_value);  // half the colours
        ring.update(values, depth, bins);
        QCOMPARE(ring.take_coloured_count(), 0);
        QCOMPARE(qBlue(ring.row(1)[10]), (ring.source_column(10) + 1) / 2);
        QCOMPARE(ring.take_coloured_count(), 1);
        ring.colour_all();
        QCOMPARE(ring.take_coloured_count(), depth - 1);

        ring.set_columns(0, 16, 32);  // zoomed in: every column
        ring.update(values, depth, bins);
        QCOMPARE(ring.columns(), 16);
        QCOMPARE(qBlue(ring.row(4)[5]), 3);
    }

    // Levels map a value to its table entry; an infinite value takes the end
    // it lies beyond, whatever the levels; no value has a colour of its own.
    void colour_of_a_value_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("index");  // -1: the colour for no value
        QTest::newRow("inside") << 0.0 << 255.0 << 100.0f << 100;
        QTest::newRow("below the low level") << 10.0 << 20.0 << -5.0f << 0;
        QTest::newRow("above the high level") << 10.0 << 20.0 << 99.0f << 255;
        QTest::newRow("+inf") << 10.0 << 20.0 << inf << 255;
        QTest::newRow("-inf") << 10.0 << 20.0 << -inf << 0;
        QTest::newRow("crossed levels reverse the map") << 255.0 << 0.0 << 55.0f << 200;
        QTest::newRow("+inf, crossed levels") << 20.0 << 10.0 << inf << 0;
        QTest::newRow("one value: low end") << 5.0 << 5.0 << 5.0f << 0;
        QTest::newRow("+inf, equal levels") << 5.0 << 5.0 << inf << 255;
        QTest::newRow("-inf, equal levels") << 5.0 << 5.0 << -inf << 0;
        QTest::newRow("NaN") << 0.0 << 255.0 << float(NAN) << -1;
    }
    void colour_of_a_value() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(float, value);
        QFETCH(int, index);
        const std::vector<float> values{value};
        DrawnRing ring;
        ring.set_columns(0, 1, 1);
        ring.set_colours(numbered_lut(), low, high, no_value);
        ring.update(values, 1, 1);
        const QRgb px = ring.row(0)[0];
        QCOMPARE(px, index < 0 ? no_value : qRgb(0, 0, index));
    }
};

QTEST_MAIN(TestDrawnRing)
#include "test_drawn_ring.moc"
