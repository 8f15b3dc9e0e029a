/*
 * Checks how a wide ring image is thinned to one source column per screen pixel, and when the kept
 * result is refreshed. The source pixels carry their own column and row as colour, so the output
 * itself tells where each pixel was copied from. One ThinnedRing is updated repeatedly, because
 * what update() copies depends on the calls before it.
 */
#include <QtTest>

#include "views/thinned_ring.h"

namespace {
// Pixel (c, p) encodes its column and row.
QImage numbered_ring(int width, int height) {
    // Opaque colours survive the premultiplied format unchanged. Column 1000 becomes red 232,
    // green 3, and column_of() gives 232 + 3 * 256 back. Rows must stay below 256 to fit in blue.
    QImage ring(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int p = 0; p < height; ++p)
        for (int c = 0; c < width; ++c) ring.setPixel(c, p, qRgb(c % 256, c / 256, p));
    return ring;
}
int column_of(QRgb px) {
    return qRed(px) + 256 * qGreen(px);
}
}  // namespace

class TestThinnedRing : public QObject {
    Q_OBJECT
  private slots:
    void each_pixel_takes_a_column_from_its_own_span_data() {
        QTest::addColumn<int>("col0");
        QTest::addColumn<int>("col1");
        QTest::addColumn<int>("width");
        QTest::newRow("whole row, 4 per pixel") << 0 << 4096 << 1024;
        QTest::newRow("uneven ratio") << 0 << 4096 << 733;
        QTest::newRow("a zoomed part") << 1000 << 1900 << 300;
    }

    void each_pixel_takes_a_column_from_its_own_span() {
        QFETCH(int, col0);
        QFETCH(int, col1);
        QFETCH(int, width);
        const QImage ring = numbered_ring(4096, 3);
        ThinnedRing thin;
        const QImage& out = thin.update(ring, col0, col1, width);
        QCOMPARE(out.size(), QSize(width, 3));
        const double step = double(col1 - col0) / width;
        for (int p = 0; p < 3; ++p)
            for (int j = 0; j < width; ++j) {
                const int c = column_of(out.pixel(j, p));
                // For columns 1000 to 1900 on 300 pixels the step is 3, so pixel 10 must come from
                // column 1030, 1031 or 1032. The 1e-9 absorbs rounding in j * step.
                QVERIFY(c >= col0 + j * step - 1e-9 && c < col0 + (j + 1) * step);
                QCOMPARE(qBlue(out.pixel(j, p)), p);
            }
    }

    void changed_rows_and_ranges_are_followed() {
        QImage ring = numbered_ring(2048, 4);
        ThinnedRing thin;
        (void)thin.update(ring, 0, 2048, 256);

        ring.fill(qRgb(9, 9, 9));
        thin.row_changed(2);
        const QImage a = thin.update(ring, 0, 2048, 256);
        QCOMPARE(a.pixel(10, 2), qRgb(9, 9, 9));
        QVERIFY(a.pixel(10, 1) != qRgb(9, 9, 9));  // not reported changed: not copied again

        const QImage b = thin.update(ring, 0, 1024, 256);  // other columns: all rebuilt
        QCOMPARE(b.pixel(10, 1), qRgb(9, 9, 9));

        ring = numbered_ring(2048, 4);
        thin.invalidate();
        // The range equals that of the last call and no row was reported, so only invalidate() can
        // bring the new content in. Pixel 0 spans columns 0 to 3 and takes column 2.
        QCOMPARE(column_of(thin.update(ring, 0, 1024, 256).pixel(0, 3)), 2);
    }

    void worth_it_only_with_two_columns_a_pixel() {
        QVERIFY(ThinnedRing::worth_it(2048, 1024));
        QVERIFY(!ThinnedRing::worth_it(2047, 1024));
        QVERIFY(!ThinnedRing::worth_it(100, 0));
    }
};

QTEST_MAIN(TestThinnedRing)
#include "test_thinned_ring.moc"
