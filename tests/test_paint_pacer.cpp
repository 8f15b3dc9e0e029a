#include <QtTest>

#include "views/paint_pacer.h"

class TestPaintPacer : public QObject {
    Q_OBJECT
  private slots:
    // A paint from 100 ms to 100 + cost, then a request at `asked`: when may
    // the next paint begin? Frames of 16 ms.
    void next_paint_data() {
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("due");
        QTest::newRow("cheap paint, asked at once: next display frame") << 2.0 << 103.0 << 116.0;
        QTest::newRow("cheap paint, asked late: at once") << 2.0 << 130.0 << 130.0;
        QTest::newRow("costly paint: as long again after it") << 30.0 << 131.0 << 160.0;
        QTest::newRow("costly paint, asked later still") << 30.0 << 175.0 << 175.0;
        QTest::newRow("paint of exactly a frame") << 16.0 << 116.0 << 132.0;
    }
    void next_paint() {
        QFETCH(double, cost);
        QFETCH(double, asked);
        QFETCH(double, due);
        PaintPacer pacer(16);
        pacer.request();
        QCOMPARE(pacer.due(100), 100.0);  // the first paint waits for nothing
        pacer.begin(100);
        QVERIFY(!pacer.pending());
        pacer.end(100 + cost);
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
};

QTEST_APPLESS_MAIN(TestPaintPacer)
#include "test_paint_pacer.moc"
