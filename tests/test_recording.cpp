// SPDX-License-Identifier: GPL-3.0-or-later
// "Record…" in the real program: the log against the history, read back by
// a plain script; a full disk; Exit with rows still queued; a kill
// mid-recording (the program in a helper process).
#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <cmath>
#include <csignal>

#include <sys/resource.h>

#include "app/centre_dialog.h"
#include "common/number_text.h"
#include "common/wall_clock.h"
#include "files/spectrum_recorder.h"
#include "program_fixture.h"
#include "support/test_files.h"

namespace {
// The cells of one log line.
QList<QByteArray> cells_of(const QByteArray& line) {
    return line.split(',');
}

double cell(const QByteArray& c) {
    return read_real(c.trimmed().toStdString()).value_or(-12345.678);
}

// Checks that line holds history row r of ui: its time, span and levels.
void expect_row(const QByteArray& line, const Ui_MainWindow& ui, int r) {
    const auto c = cells_of(line);
    const int bins = ui.waterfall.bins();
    QCOMPARE(c.size(), 6 + bins);
    std::string when = (c[0] + "," + c[1]).toStdString();
    QCOMPARE(QByteArray::fromStdString(power_log_time(ui.waterfall.row_time(r))),
             QByteArray::fromStdString(when));
    const auto row = ui.waterfall.row(r);
    for (int i = 0; i < bins; ++i) QCOMPARE(cell(c[6 + i]), row[size_t(i)]);
}

// A file size limit for this process while it lives, as a disk that fills.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
    bool ok() const { return ok_; }

  private:
    rlimit old_{};
    bool ok_ = false;
};

void start_recording(ProgramFixture& f, const QString& path) {
    f.ui().ask_record_file_name = [path] { return path; };
    f.ui().menu_record->trigger();
}

void start_test_source(ProgramFixture& f, int period_ms) {
    f.ui().menu_test->trigger();
    f.ui().sampling_period = period_ms;
    QTest::mouseClick(f.ui().test_button, Qt::LeftButton);
}
}  // namespace

class TestRecording : public QObject {
    Q_OBJECT
  private slots:
    // The log read back by a few lines of Python's csv module gives every row
    // recorded, oldest first, as the history holds it: time, span, levels.
    void read_back_matches_history_data() {
        QTest::addColumn<QString>("centre");  // as typed in "Centre frequency…"
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("high");
        QTest::newRow("no centre: offsets") << "" << qint64(-9600000) << qint64(9600000);
        QTest::newRow("1 Hz") << "1 Hz" << qint64(-9599999) << qint64(9600001);
        QTest::newRow("100 MHz") << "100e6" << qint64(90400000) << qint64(109600000);
        QTest::newRow("6 GHz") << "6 GHz" << qint64(5990400000) << qint64(6009600000);
    }
    void read_back_matches_history() {
        QFETCH(QString, centre);
        QFETCH(qint64, low);
        QFETCH(qint64, high);
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        if (!centre.isEmpty()) {
            ui.menu_centre->trigger();
            QTest::keyClicks(ui.centre_dialog->centre_edit, centre);
            QTest::mouseClick(ui.centre_dialog->buttons->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
            QVERIFY(!ui.centre_dialog->isVisible());
        }
        QVERIFY(!ui.recording_label->isVisible());
        QCOMPARE(ui.menu_record->text(), QStringLiteral("Record\u2026"));
        const QString path = f.dir_.filePath("spectrum.csv");
        start_recording(f, path);
        QVERIFY(ui.recorder->recording());
        QCOMPARE(ui.menu_record->text(), QStringLiteral("Stop recording"));
        QVERIFY(ui.recording_label->isVisible());
        QVERIFY(ui.statusbar->isAncestorOf(ui.recording_label));
        start_test_source(f, 5);
        QTRY_VERIFY(ui.waterfall.pushes() >= 40);
        // The indicator follows the file's size.
        QTRY_VERIFY_WITH_TIMEOUT(ui.recording_label->text().contains("spectrum.csv") &&
                                     !ui.recording_label->text().endsWith(" 0 bytes"),
                                 3000);
        QTest::mouseClick(ui.stop_button, Qt::LeftButton);
        const int rows = int(ui.waterfall.pushes());
        ui.menu_record->trigger();
        QVERIFY(!ui.recorder->recording());
        QVERIFY(!ui.recording_label->isVisible());
        QCOMPARE(ui.menu_record->text(), QStringLiteral("Record\u2026"));

        QProcess python;
        python.start(QStringLiteral(LUMARIS_PYTHON3),
                     {QStringLiteral(LUMARIS_SOURCE_DIR "/tests/support/read_power_log.py"), path});
        QVERIFY2(python.waitForFinished(30000), qPrintable(python.errorString()));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const auto lines = python.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(int(lines.size()), rows);
        for (int i = 0; i < rows; ++i) {
            const auto v = lines[i].split(' ');
            const int r = rows - 1 - i;  // the file is oldest first
            QCOMPARE(v.size(), 5 + 1024);
            QCOMPARE(v[0].toLongLong(), ui.waterfall.row_time(r) / 1000);
            QCOMPARE(v[1].toLongLong(), low);
            QCOMPARE(v[2].toLongLong(), high);
            QCOMPARE(v[3].toDouble(), 18750.0);
            QCOMPARE(v[4], QByteArray("1"));
            const auto row = ui.waterfall.row(r);
            for (int c = 0; c < 1024; ++c) QCOMPARE(v[5 + c].toDouble(), row[size_t(c)]);
        }
    }

    // The disk fills (here: a file size limit): a warning, the recording
    // stops, and the file holds whole lines, each a row that was taken.
    void full_disk_stops_the_recording() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        const QString path = f.dir_.filePath("full.csv");
        const rlim_t limit = 100000;  // about five rows of 1024 levels
        {
            FileSizeLimit fsize(limit);
            QVERIFY(fsize.ok());
            start_recording(f, path);
            QVERIFY(ui.recorder->recording());
            const auto first = ui.waterfall.pushes();
            f.expect_warning();
            start_test_source(f, 5);
            QTRY_COMPARE_WITH_TIMEOUT(f.warning_title, QStringLiteral("Record"), 10000);
            QTest::mouseClick(ui.stop_button, Qt::LeftButton);
            QVERIFY2(f.warning_text.contains("File too large"), qPrintable(f.warning_text));
            QVERIFY(!ui.recorder->recording());
            QVERIFY(!ui.recording_label->isVisible());
            QCOMPARE(ui.menu_record->text(), QStringLiteral("Record\u2026"));
            const QByteArray bytes = file_bytes_or_empty(path);
            QVERIFY(bytes.size() > 0 && bytes.size() <= qsizetype(limit));
            QVERIFY(bytes.endsWith('\n'));
            const auto lines = bytes.trimmed().split('\n');
            QVERIFY(lines.size() >= 2);
            const int pushed = int(ui.waterfall.pushes() - first);
            for (int i = 0; i < int(lines.size()); ++i) expect_row(lines[i], ui, pushed - 1 - i);
        }
    }

    // Exit ends the process at once: the rows still queued reach the file first.
    void exit_writes_the_queued_rows() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        const QString path = f.dir_.filePath("exit.csv");
        start_recording(f, path);
        ui.recorder->hold_writer_for_test(true);  // a slow disk
        for (int i = 0; i < 12; ++i) ui.test();
        QCOMPARE(file_bytes_or_empty(path).size(), 0);
        QTest::mouseClick(ui.exit_button, Qt::LeftButton);
        QCOMPARE(f.exit_status, 0);
        const auto lines = file_bytes_or_empty(path).trimmed().split('\n');
        QCOMPARE(int(lines.size()), 12);
        for (int i = 0; i < 12; ++i) expect_row(lines[i], ui, 11 - i);
    }

    // The program killed mid-recording: the file holds whole lines only, the
    // rows in the order taken, and every row taken more than a second before
    // the kill.
    void killed_program_keeps_all_but_the_last_second() {
        QTemporaryDir dir;
        const QString path = dir.filePath("killed.csv");
        QProcess harness;
        harness.setWorkingDirectory(dir.path());
        harness.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        harness.start(QStringLiteral(LUMARIS_RECORD_HARNESS), {path, QStringLiteral("10")});
        QVERIFY2(harness.waitForStarted(), qPrintable(harness.errorString()));
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += harness.readAllStandardOutput()).count('\n') >= 200,
                                 30000);
        const qint64 killed_at = wall_clock_ms();
        ::kill(pid_t(harness.processId()), SIGKILL);
        QVERIFY(harness.waitForFinished(10000));
        QCOMPARE(harness.exitStatus(), QProcess::CrashExit);
        out += harness.readAllStandardOutput();

        struct Taken {
            qint64 time;
            QByteArray first, last;
        };
        QList<Taken> taken;
        for (const QByteArray& l : out.split('\n')) {
            const auto w = l.split(' ');
            if (w.size() != 5 || w[0] != "row") continue;
            QCOMPARE(w[1].toLongLong(), qint64(taken.size()));
            taken.append({w[2].toLongLong(), w[3], w[4]});
        }
        // Whole lines only, as a reader takes them (and as the next recording
        // to this file does): a kill in the middle of the system's copy of a
        // line may leave it cut, which stands for the last moment lost.
        QByteArray bytes = file_bytes_or_empty(path);
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
        const auto lines = bytes.trimmed().split('\n');
        int in_file = 0;
        for (const QByteArray& line : lines) {
            const auto c = cells_of(line);
            QCOMPARE(c.size(), 6 + 1024);
            if (in_file < taken.size()) {
                const Taken& t = taken[in_file];
                QCOMPARE((c[0] + "," + c[1]).toStdString(), power_log_time(t.time));
                QCOMPARE(c[6].trimmed(), t.first);
                QCOMPARE(c.last().trimmed(), t.last);
            }
            ++in_file;
        }
        int before_last_second = 0;
        for (const Taken& t : taken)
            if (t.time < killed_at - 1000) ++before_last_second;
        QVERIFY2(in_file >= before_last_second,
                 qPrintable(QString("%1 rows in the file, %2 taken more than 1 s before the kill")
                                .arg(in_file)
                                .arg(before_last_second)));
        qInfo("rows taken %lld, in the file %d, taken more than 1 s before the kill %d",
              qlonglong(taken.size()), in_file, before_last_second);
    }
};

QTEST_MAIN(TestRecording)
#include "test_recording.moc"
