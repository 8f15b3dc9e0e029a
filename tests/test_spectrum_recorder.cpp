// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder on its own: what it appends, which files it takes, and what
// it keeps when the disk does not keep up.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <string>
#include <vector>

#include "common/power_log_line.h"
#include "files/spectrum_recorder.h"
#include "support/test_files.h"

namespace {
QByteArray line_for(std::int64_t time_ms, const std::vector<double>& levels,
                    const LogFrequencies& where) {
    std::string s;
    append_power_log_line(s, time_ms, where, levels);
    return QByteArray::fromStdString(s);
}

const LogFrequencies where{100e6, 9600, 4};
const QByteArray earlier =
    "2026-12-15, 10:00:00, 90400000, 109600000, 4800000.0, 1, 1.0, "
    "2.0, 3.0, 4.0\n";
}  // namespace

class TestSpectrumRecorder : public QObject {
    Q_OBJECT
  private slots:
    // What is in the file before decides: a log is continued (a line cut by
    // a crash dropped first), anything else is left alone.
    void existing_file_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("kept");  // what stays in front of the new lines
        QTest::newRow("new file") << false << QByteArray() << true << QByteArray();
        QTest::newRow("empty file") << true << QByteArray() << true << QByteArray();
        QTest::newRow("a log: continued") << true << earlier << true << earlier;
        QTest::newRow("a log cut by a crash: the cut line dropped")
            << true << earlier + earlier.left(40) << true << earlier;
        QTest::newRow("a log of one cut line") << true << earlier.left(30) << true << QByteArray();
        QTest::newRow("a waterfall file: refused")
            << true << QByteArray("Spectrum length,4,Spectrum depth,1,Sampling period,1000\n")
            << false << QByteArray();
        QTest::newRow("some other text: refused")
            << true << QByteArray("notes\n") << false << QByteArray();
    }
    void existing_file() {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath("log.csv");
        if (exists) put_file(path, before);
        SpectrumRecorder rec;
        QString error;
        QCOMPARE(rec.start(path, &error), accepted);
        if (!accepted) {
            QVERIFY(error.contains("not a spectrum log"));
            QVERIFY(!rec.recording());
            QCOMPARE(file_bytes(path), before);  // untouched
            return;
        }
        QVERIFY(error.isEmpty());
        QCOMPARE(rec.file_size(), kept.size());
        const std::vector<double> row{0.5, 1.5, 2.5, -0.2};
        rec.add_row(1797357363999, row, where);
        rec.stop();
        QVERIFY(!rec.failed());
        QCOMPARE(file_bytes(path), kept + line_for(1797357363999, row, where));
    }

    void not_a_file_refused() {
        QTemporaryDir dir;
        SpectrumRecorder rec;
        QString error;
        QVERIFY(!rec.start(dir.path(), &error));
        QVERIFY2(!error.isEmpty(), qPrintable(error));
        QVERIFY(!rec.start(dir.filePath("missing/log.csv"), &error));
        QVERIFY2(error.contains("missing"), qPrintable(error));
        QVERIFY(!rec.recording());
    }

    // A disk that does not keep up: the queue fills without the caller ever
    // waiting, the recording stops, and every row queued before is written.
    void overflow_stops_and_keeps_the_queued_rows() {
        QTemporaryDir dir;
        const QString path = dir.filePath("log.csv");
        SpectrumRecorder rec;
        QString error;
        QVERIFY(rec.start(path, &error));
        rec.hold_writer_for_test(true);
        const int bins = 65536;  // 512 kB a row: the queue holds 64
        const std::vector<double> row(bins, 1.25);
        const LogFrequencies wide{0, 9600, bins};
        for (int i = 0; i < 100; ++i) rec.add_row(1000 * i, row, wide);  // past the limit
        rec.hold_writer_for_test(false);
        QTRY_VERIFY(rec.failed());
        QVERIFY(rec.failure().contains("does not keep up"));
        rec.add_row(999999, row, wide);  // refused after the failure
        rec.stop();
        const QByteArray bytes = file_bytes(path);
        const auto lines = bytes.split('\n');
        QVERIFY(bytes.endsWith('\n'));
        const int written = int(lines.size()) - 1;
        QVERIFY2(written >= 60 && written <= 64, qPrintable(QString::number(written)));
        for (int i = 0; i < written; ++i) QCOMPARE(lines[i] + '\n', line_for(1000 * i, row, wide));
        QCOMPARE(rec.file_size(), bytes.size());
    }

    // Stop writes every row queued; a recorder can start again.
    void stop_writes_everything_and_starts_again() {
        QTemporaryDir dir;
        SpectrumRecorder rec;
        QString error;
        QVERIFY(rec.start(dir.filePath("a.csv"), &error));
        rec.hold_writer_for_test(true);
        const std::vector<double> row{1, 2, 3, 4};
        for (int i = 0; i < 50; ++i) rec.add_row(i * 1000, row, where);
        rec.stop();  // releases the held writer and waits for it
        QCOMPARE(file_bytes(dir.filePath("a.csv")).count('\n'), 50);
        QVERIFY(rec.start(dir.filePath("b.csv"), &error));
        rec.add_row(0, row, where);
        rec.stop();
        QCOMPARE(file_bytes(dir.filePath("b.csv")), line_for(0, row, where));
        rec.add_row(0, row, where);  // not recording: nothing happens
        QCOMPARE(file_bytes(dir.filePath("b.csv")).count('\n'), 1);
    }
};

QTEST_APPLESS_MAIN(TestSpectrumRecorder)
#include "test_spectrum_recorder.moc"
