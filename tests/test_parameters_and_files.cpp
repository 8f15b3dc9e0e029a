// SPDX-License-Identifier: GPL-3.0-or-later
// Parameter changes, the settings file and the save and load commands,
// driven through the real program.
#include <QBuffer>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLineEdit>
#include <QProgressDialog>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <cmath>
#include <functional>

#include "app/options_window.h"
#include "common/history_allocation.h"
#include "common/wall_clock.h"
#include "files/image_metadata.h"
#include "files/tiff_description.h"
#include "program_fixture.h"
#include "sources/spectrum_decoder.h"
#include "views/surface/surface_view.h"
#include "views/waterfall/waterfall_image.h"
#include "views/waterfall/waterfall_plot.h"

namespace {
// The tests fill this by position, so the order of the members matters: six texts of one type
// would still compile if two were swapped.
struct DialogTexts {
    QString length, depth, freq, sampling, amp_min, amp_max;
};

// Selecting everything first makes the typed keys replace the old text. An empty text sends no
// keys at all, so it needs the explicit clear().
void type_into(QLineEdit* e, const QString& text) {
    e->selectAll();
    QTest::keyClicks(e, text);
    if (text.isEmpty()) e->clear();
}

// Opens the options dialog through the menu, types the texts and presses OK.
void press_ok(ProgramFixture& f, const DialogTexts& t) {
    f.ui().menu_options->trigger();
    // The menu action returns while the dialog is still open, which lets the code below type into
    // it. A failed QVERIFY leaves only this helper; the calling test runs on.
    QVERIFY(f.program->options_dialog().isVisible());
    Ui_Options_window& o = f.program->options();
    type_into(o.length_edit, t.length);
    type_into(o.depth_edit, t.depth);
    type_into(o.freq_offset_edit, t.freq);
    type_into(o.sampling_edit, t.sampling);
    type_into(o.amplitude_min_edit, t.amp_min);
    type_into(o.amplitude_max_edit, t.amp_max);
    QTest::mouseClick(o.options_buttonbox->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Answers every warning box that shows while it lives, recording the titles.
class WarningWatcher {
  public:
    // A timer also fires inside the nested event loop of a modal box, so the box can be closed
    // while the code that opened it is still waiting. Other modal windows, such as a progress
    // dialog, are left alone.
    WarningWatcher() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                titles << box->windowTitle();
                box->accept();
            }
        });
        // Polling every 10 ms means that a wait of 50 ms gives a further box several chances to be
        // seen.
        timer_.start(10);
    }
    QStringList titles;

  private:
    // Declared after `titles` and so destroyed before it; the callback writes to that list.
    QTimer timer_;
};

// Makes history-sized buffers fail by the given rule while it lives.
class RefusedBuffers {
  public:
    // The rule receives a size in bytes and returns true to refuse it. It is shared by the whole
    // program, not tied to this object, so keep only one of these alive at a time.
    explicit RefusedBuffers(std::function<bool(std::size_t)> refuse) {
        history_allocation::set_test_rule(std::move(refuse));
    }
    // Clears the rule instead of restoring an earlier one. The tests rely on this at the end of a
    // block, where memory must be available again.
    ~RefusedBuffers() { history_allocation::set_test_rule({}); }
    // A copy would clear the rule when destroyed, while the other object still counts on it.
    RefusedBuffers(const RefusedBuffers&) = delete;
    RefusedBuffers& operator=(const RefusedBuffers&) = delete;
};

// Writes a header of six name and value pairs, then `depth` equal rows. Only the size and level
// vary; the period is fixed at 20 and the offset at 100, so a caller that runs with another period
// can tell whether the file's parameters were taken over.
void write_flat_csv(const QString& path, int bins, int depth, double level) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
    QByteArray header = QByteArray("Spectrum length,") + QByteArray::number(bins) +
                        ",Spectrum depth," + QByteArray::number(depth) +
                        ",Sampling period,20,Amplitude minimum,0,Amplitude maximum,25,"
                        "Frequency offset,100";
    file.write(header + "\n");
    // The first cell is written without a comma and the loop starts at 1, giving `bins` cells and
    // no empty one at the end.
    QByteArray row = QByteArray::number(level);
    for (int i = 1; i < bins; ++i) row += "," + QByteArray::number(level);
    for (int r = 0; r < depth; ++r) file.write(row + "\n");
}

// Opened without text mode, because picture bytes must not have line ends translated. A file that
// cannot be opened gives an empty array, which then fails to decode as an image in the caller.
QByteArray read_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Text mode turns the platform's line ends into \n, so the expected texts can be written with \n
// everywhere.
QString read_all(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromLocal8Bit(f.readAll());
}
}  // namespace

// Each test starts the program through ProgramFixture, acts on its menus, fields and buttons, and
// reads the results from the main window, the history and the views. File dialogs are replaced by
// the ask_..._file_name callbacks. Resetting f.program and calling start() again is a restart that
// still finds the files written before, which is how the round trips work.
class TestParametersAndFiles : public QObject {
    Q_OBJECT
  private slots:
    // Covers the path from the typed text to the running program for a few accepted values; the
    // full table of texts is in the parameter check's own test.
    void dialog_accepts_data() {
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("sampling");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("period");
        QTest::newRow("1024.9 stored as 1024") << "1024.9"
                                               << "1000" << 1024 << 1000;
        QTest::newRow("length 1") << "1"
                                  << "1000" << 1 << 1000;
        QTest::newRow("period 2.7 is 2") << "2048"
                                         << "2.7" << 2048 << 2;
    }
    void dialog_accepts() {
        QFETCH(QString, length);
        QFETCH(QString, sampling);
        QFETCH(int, n);
        QFETCH(int, period);
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        // Puts data into the old history, so that the NaN found at (0, 0) further down proves it
        // was replaced and not kept.
        ui.waterfall.push_row(std::vector<double>(1024, 1.0));
        press_ok(f, {length, "300", "1000", sampling, "-10", "10"});
        QVERIFY(!f.program->options_dialog().isVisible());
        QCOMPARE(ui.waterfall_fbins, n);
        QCOMPARE(ui.waterfall_depth, 300);
        QCOMPARE(ui.sampling_period, period);
        QCOMPARE(ui.freq_offset.text(), QStringLiteral("1000.0"));
        QCOMPARE(ui.amp_min.value(), -10.0);
        // Twice the offset spread over the bins: 2 * 1000 / 1024 = 1.953125 for the first row, and
        // 2000 for a length of 1.
        QCOMPARE(ui.freq_scale, 2000.0 / n);
        // A new, empty history of the new size.
        QCOMPARE(ui.waterfall.depth(), 300);
        QCOMPARE(ui.waterfall.bins(), n);
        QVERIFY(std::isnan(ui.waterfall.at(0, 0)));
        // The integer fields are rewritten, the real ones keep their text.
        Ui_Options_window& o = f.program->options();
        QCOMPARE(o.length_edit->text(), QString::number(n));
        QCOMPARE(o.sampling_edit->text(), QString::number(period));
        QCOMPARE(o.freq_offset_edit->text(), QStringLiteral("1000"));
        // The crop fields stay until Reset.
        QCOMPARE(ui.f2_edit->text(), QStringLiteral("9600"));
    }

    // Each row breaks one rule and keeps the other values valid, so the refusal can have only that
    // cause.
    void dialog_refuses_data() {
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("sampling");
        QTest::addColumn<QString>("amp_max");
        QTest::newRow("length 1000") << "1000"
                                     << "1000"
                                     << "25";
        QTest::newRow("length -4") << "-4"
                                   << "1000"
                                   << "25";
        QTest::newRow("length 0") << "0"
                                  << "1000"
                                  << "25";
        QTest::newRow("period 0.5") << "1024"
                                    << "0.5"
                                    << "25";
        // dialog_refuses() types "0" as the minimum, so a maximum of "0" makes the two equal.
        QTest::newRow("min equals max") << "1024"
                                        << "1000"
                                        << "0";
        QTest::newRow("letters") << "many"
                                 << "1000"
                                 << "25";
    }
    void dialog_refuses() {
        QFETCH(QString, length);
        QFETCH(QString, sampling);
        QFETCH(QString, amp_max);
        ProgramFixture f;
        f.start();
        // Has to come before OK is pressed: the title and text are compared right after
        // press_ok(), without waiting.
        f.expect_warning();
        press_ok(f, {length, "600", "9600", sampling, "0", amp_max});
        QCOMPARE(f.warning_title, QStringLiteral("Invalid values"));
        QCOMPARE(f.warning_text, QStringLiteral("Entered values must meet these requirements:\n"
                                                "Sampling period is integer and > 0 ms\n"
                                                "Spectrum depth is integer and > 0\n"
                                                "Amplitude min < Amplitude max\n"
                                                "Frequency offset > 0\n"
                                                "Spectrum length is a power of 2."));
        // The values from the start of the program. The valid fields of a refused dialog must not
        // be applied either.
        QCOMPARE(f.ui().waterfall_fbins, 1024);
        QCOMPARE(f.ui().sampling_period, 1000);
        QVERIFY(!f.program->options_dialog().isVisible());
        QCOMPARE(f.program->options().length_edit->text(), length);  // the refused text stays
    }

    // Cancel drops the values but not the typing: the depth in use stays 600 while its field still
    // shows 300.
    void dialog_cancel_keeps_texts() {
        ProgramFixture f;
        f.start();
        f.ui().menu_options->trigger();
        Ui_Options_window& o = f.program->options();
        QCOMPARE(o.amplitude_max_edit->text(), QStringLiteral("25"));
        type_into(o.depth_edit, "300");
        QTest::mouseClick(o.options_buttonbox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QVERIFY(!f.program->options_dialog().isVisible());
        QCOMPARE(f.ui().waterfall_depth, 600);
        QCOMPARE(o.depth_edit->text(), QStringLiteral("300"));
    }

    void settings_round_trip() {
        ProgramFixture f;
        f.start();
        press_ok(f, {"2048", "300", "9600", "500", "0", "25"});
        // The leading zero tests that the socket is saved as a number: the file must hold 8888.
        f.ui().socket_edit->setText("08888");
        f.ui().IP_edit->setText("spectrum-host");
        QTest::mouseClick(f.ui().saveconf_button, Qt::LeftButton);
        QVERIFY(f.log.contains("Saving configuration"));
        const QString text = read_all("SPECTRUM_PLOT.INI");
        // Compares only the beginning, so further lines may follow these without failing the test.
        QVERIFY2(text.startsWith("[main_section]\nserver_ip_addr = spectrum-host\nsocket = 8888\n"
                                 "spectrum length = 2048\nspectrum depth = 300\n"
                                 "frequency offset = 9600.0\nsampling period = 500\n"
                                 "amplitude minimum = 0.0\namplitude maximum = 25.0\n"),
                 qPrintable(text));

        // A restart reads it back.
        f.program.reset();
        // Without this the first three entries below would be those of the first start.
        f.log.clear();
        f.start();
        QCOMPARE(f.log.mid(0, 3),
                 (QStringList{"Sections: ['main_section']", "spectrum-host", "8888"}));
        QCOMPARE(f.ui().IP_edit->text(), QStringLiteral("spectrum-host"));
        QCOMPARE(f.ui().waterfall_fbins, 2048);
        QCOMPARE(f.ui().waterfall.depth(), 300);
        QCOMPARE(f.program->options().freq_offset_edit->text(), QStringLiteral("9600.0"));
        // The crop fields are filled from the loaded parameters at the start: the lower frequency
        // is the negated offset.
        QCOMPARE(f.ui().f1_edit->text(), QStringLiteral("-9600.0"));
        // The upper time is the length of the whole history in seconds: 300 rows * 500 ms = 150 s.
        QCOMPARE(f.ui().t2_edit->text(), QStringLiteral("150"));
    }

    void csv_round_trip() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        press_ok(f, {"8", "4", "100", "250", "-1.5", "2.25"});
        // Two rows in a history of four, one with a NaN cell, so the file has to carry both a
        // missing value and rows that were never filled.
        ui.waterfall.push_row(std::vector<double>{1, 2, 3, 4, 5, 6, 7, NAN});
        // Pushed last, so this becomes row 0 and the one before it moves to row 1. The 1e-7 would
        // be lost if numbers were written with a few fixed decimals.
        ui.waterfall.push_row(std::vector<double>{0.1, -0.2, 1e-7, 4, 5, 6, 7, 8});
        // Stands in for the file dialog: it returns the name and reports the chosen filter through
        // the pointer. The name already ends in .csv here, unlike the one in image_export().
        ui.ask_save_file_name = [](QString* filter) {
            *filter = " .csv";
            return QStringLiteral("out.csv");
        };
        ui.menu_save->trigger();
        QVERIFY2(QFile::exists("out.csv"), "the extension is not appended twice");
        QVERIFY(!QFile::exists("out.csv.csv"));

        // Load it into a program running with other parameters.
        f.program.reset();
        f.start();
        Ui_MainWindow& ui2 = f.ui();
        ui2.ask_open_file_name = [] { return QStringLiteral("out.csv"); };
        ui2.menu_load->trigger();
        QCOMPARE(ui2.waterfall_fbins, 8);
        QCOMPARE(ui2.waterfall_depth, 4);
        QCOMPARE(ui2.sampling_period, 250);
        QCOMPARE(ui2.amp_min.value(), -1.5);
        QCOMPARE(ui2.amp_max.value(), 2.25);
        QCOMPARE(ui2.freq_offset.text(), QStringLiteral("100.0"));
        // Recomputed from the file's values: 2 * 100 / 8 = 25.
        QCOMPARE(ui2.freq_scale, 25.0);
        QCOMPARE(ui2.waterfall.at(0, 2), 1e-7);
        QCOMPARE(ui2.waterfall.at(1, 0), 1.0);
        // The NaN cell of the first pushed row survives the file.
        QVERIFY(std::isnan(ui2.waterfall.at(1, 7)));
        // Row 3 was never filled; it comes back as NaN, not as zeros.
        QVERIFY(std::isnan(ui2.waterfall.at(3, 0)));
        Ui_Options_window& o = f.program->options();
        QCOMPARE(o.length_edit->text(), QStringLiteral("8"));
        QCOMPARE(o.amplitude_min_edit->text(), QStringLiteral("-1.5"));
        QCOMPARE(o.freq_offset_edit->text(), QStringLiteral("100.0"));
    }

    void loaded_size_governs_reception() {
        // Write a D 300 x N 2048 file by hand, load it while running 600 x 1024,
        // then receive a frame of 2048 bytes.
        ProgramFixture f;
        QFile file("big.csv");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QByteArray header =
            "Spectrum length,2048,Spectrum depth,300,Sampling period,20,Amplitude minimum,0,"
            "Amplitude maximum,25,Frequency offset,9600";
        // The six name and value pairs take cells 0 to 11; the rest is padded so that the header
        // has 2048 cells like each data row.
        for (int i = 12; i < 2048; ++i) header += ",None";
        file.write(header + "\n");
        QByteArray row = "1.5";
        for (int i = 1; i < 2048; ++i) row += ",1.5";
        for (int r = 0; r < 300; ++r) file.write(row + "\n");
        file.close();

        f.start();
        Ui_MainWindow& ui = f.ui();
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        ui.IP_edit->setText("127.0.0.1");
        ui.socket_edit->setText(QString::number(server.serverPort()));
        ui.sampling_period = 20;
        QTest::mouseClick(ui.connect_button, Qt::LeftButton);
        QVERIFY(server.waitForNewConnection(5000));
        QTcpSocket* peer = server.nextPendingConnection();
        // The server having accepted is not enough: the program has to notice the connection in
        // its own event loop before the test goes on.
        QTRY_VERIFY(ui.server_connect);

        ui.ask_open_file_name = [] { return QStringLiteral("big.csv"); };
        ui.menu_load->trigger();
        QCOMPARE(ui.waterfall.depth(), 300);
        QCOMPARE(ui.waterfall.bins(), 2048);
        // The last bin of the oldest row, which shows that the file was read to its end.
        QCOMPARE(ui.waterfall.at(299, 2047), 1.5);

        // One sync byte, then 2048 level bytes in two distinct halves, so that a swap of the
        // halves can be seen. With the old length of 1024 the frame would be split wrongly.
        peer->write(QByteArray(1, char(FRAME_SYNC)) + QByteArray(1024, char(255)) +
                    QByteArray(1024, char(1)));
        peer->flush();
        // The 300 loaded rows do not count as pushes, so the received row is number 1.
        QTRY_COMPARE(ui.waterfall.pushes(), quint64(1));
        // Centred: the second half of the frame comes first.
        QCOMPARE(ui.waterfall.at(0, 0), decode_level(1));
        QCOMPARE(ui.waterfall.at(0, 2047), decode_level(255));
        // The received row went on top of the loaded history and moved its newest row down to
        // index 1.
        QCOMPARE(ui.waterfall.at(1, 0), 1.5);
    }

    // The first line is a comment and the length on the second is not a number. The test asks for
    // some warning text without fixing its words, then for the start values.
    void refused_load_changes_nothing() {
        ProgramFixture f;
        QFile file("bad.csv");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write("# only a comment\nSpectrum length,abc,Spectrum depth,4\n");
        file.close();
        f.start();
        f.ui().ask_open_file_name = [] { return QStringLiteral("bad.csv"); };
        f.expect_warning();
        f.ui().menu_load->trigger();
        QVERIFY(!f.warning_text.isEmpty());
        QCOMPARE(f.ui().waterfall_fbins, 1024);
        QCOMPARE(f.ui().waterfall.depth(), 600);
    }

    // The file holds 8 bins by 4 rows while the program runs with 16 by 6, so any part of the load
    // that was applied would show in the checks at the end.
    void cancelled_load_changes_nothing_and_says_nothing() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        press_ok(f, {"8", "4", "100", "250", "-1.5", "2.25"});
        ui.ask_save_file_name = [](QString* filter) {
            *filter = " .csv";
            return QStringLiteral("out.csv");
        };
        ui.menu_save->trigger();
        press_ok(f, {"16", "6", "100", "250", "-1.5", "2.25"});
        ui.waterfall.push_row(std::vector<double>(16, 3.0));

        // Cancel the progress dialog as soon as it exists.
        QTimer::singleShot(0, &ui, [&ui] {
            if (auto* progress = ui.centralwidget->findChild<QProgressDialog*>())
                progress->cancel();
        });
        // Started before the load, so that a warning shown during it would be recorded, and closed
        // instead of blocking the test.
        WarningWatcher watcher;
        ui.ask_open_file_name = [] { return QStringLiteral("out.csv"); };
        ui.menu_load->trigger();
        // Leaves time for a late warning: the watcher polls about five times in 50 ms.
        QTest::qWait(50);
        QCOMPARE(watcher.titles, QStringList());
        QCOMPARE(ui.waterfall_fbins, 16);
        QCOMPARE(ui.waterfall.depth(), 6);
        QCOMPARE(ui.waterfall.at(0, 0), 3.0);
    }

    // A new history that cannot be had: the warning box, and everything as it was.
    void history_without_memory_changes_nothing_data() {
        QTest::addColumn<bool>("from_file");
        QTest::addColumn<QString>("title");
        QTest::newRow("OK in Options") << false << "Not enough memory";
        QTest::newRow("Load file") << true << "Load file";
    }
    // Both ways to a new history ask for 400 rows of 64 bins. Buffers are refused from 400 * 64 *
    // 4 = 102400 bytes up, while a float copy of the present 100 rows takes 25600 and passes. The
    // warning must name the size asked for, and parameters, history and view must all stay at 100
    // rows.
    void history_without_memory_changes_nothing() {
        QFETCH(bool, from_file);
        QFETCH(QString, title);
        ProgramFixture f;
        write_flat_csv("deep.csv", 64, 400, 7.5);
        f.start();
        Ui_MainWindow& ui = f.ui();
        // The period of 250 differs from the 20 in the file, so the check on it below shows
        // whether a failed load still applied the parameters.
        press_ok(f, {"64", "100", "100", "250", "0", "25"});
        ui.waterfall.push_row(std::vector<double>(64, 3.0));
        ui.redraw();
        // Room for this history and its copies, not for one four times as deep.
        const RefusedBuffers refuse(
            [](std::size_t bytes) { return bytes >= 400 * 64 * sizeof(float); });
        f.expect_warning();
        if (from_file) {
            ui.ask_open_file_name = [] { return QStringLiteral("deep.csv"); };
            ui.menu_load->trigger();
        } else {
            press_ok(f, {"64", "400", "100", "250", "0", "25"});
        }
        // Allows the box to come after the call that caused it has returned.
        QTRY_COMPARE(f.warning_title, title);
        QVERIFY2(f.warning_text.contains("400 rows of 64 bins"), qPrintable(f.warning_text));
        QCOMPARE(ui.waterfall_depth, 100);
        QCOMPARE(ui.sampling_period, 250);
        QCOMPARE(ui.waterfall.depth(), 100);
        QCOMPARE(ui.waterfall.at(0, 0), 3.0);
        // The view must not have switched to the new size ahead of the history.
        QCOMPARE(ui.PlotView->image()->depth(), 100);
        // Typed texts stay for the next try, as after refused values.
        QCOMPARE(f.program->options().depth_edit->text(), from_file ? "100" : "400");
    }

    // A view that cannot copy the history, or cannot colour its copy when it
    // paints, says so once and shows no data; the history is kept, and the
    // view catches up once there is room.
    void view_without_memory_warns_once_data() {
        // The exact size in bytes that is refused, which selects the stage that fails: 200 * 64 *
        // 4 = 51200 for the copy, 200 * 64 * 8 = 102400 for the colours.
        QTest::addColumn<std::size_t>("refused");
        QTest::addColumn<bool>("copy_refused");
        // 200 rows of 64 bins: the float copy, then the colours at drawn
        // size (64 columns; a colour and a float per cell).
        QTest::newRow("float copy") << std::size_t(200 * 64 * sizeof(float)) << true;
        QTest::newRow("colours") << std::size_t(200 * 64 * (sizeof(QRgb) + sizeof(float))) << false;
    }
    void view_without_memory_warns_once() {
        QFETCH(std::size_t, refused);
        QFETCH(bool, copy_refused);
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        press_ok(f, {"64", "100", "100", "250", "0", "25"});
        ui.waterfall.push_row(std::vector<double>(64, 3.0));
        ui.redraw();
        QCOMPARE(ui.PlotView->image()->depth(), 100);
        // The history of 200 rows fits; the view's buffer does not.
        press_ok(f, {"64", "200", "100", "250", "0", "25"});
        // The larger history is already in place before the rule is set, so from here on only the
        // view can run short.
        QCOMPARE(ui.waterfall.depth(), 200);
        {
            // Tests for equality, not for a minimum: in the colour case the smaller float copy
            // must still succeed for the failure to come at painting.
            const RefusedBuffers refuse([refused](std::size_t bytes) { return bytes == refused; });
            WarningWatcher watcher;
            // Three failing rounds, each with a new row, as one round could not show that the
            // warning is not repeated.
            for (int i = 0; i < 3; ++i) {
                ui.waterfall.push_row(std::vector<double>(64, 5.0));
                ui.redraw();
                // The colours are made when the view paints, so the paint has to happen here,
                // while the rule still holds.
                ui.PlotView->flush_repaints();
                QCOMPARE(ui.PlotView->image()->rows_coloured_last(), 0);
            }
            QTRY_COMPARE(watcher.titles, QStringList{"Not enough memory"});
            // Waits past the first box, so that a second one would have been recorded before the
            // count is checked.
            QTest::qWait(50);
            QCOMPARE(watcher.titles.size(), 1);
            // Without the copy the view holds nothing; with only the colours refused it keeps its
            // 200 copied rows.
            QCOMPARE(ui.PlotView->image()->depth(), copy_refused ? 0 : 200);
            // The oldest of the three rows pushed during the failure: reception into the history
            // went on.
            QCOMPARE(ui.waterfall.at(2, 0), 5.0);
        }
        // The rule ended with the block above. No new row is pushed, so the view has to recover
        // from the history alone.
        ui.redraw();
        ui.PlotView->flush_repaints();
        QCOMPARE(ui.PlotView->image()->depth(), 200);
        QVERIFY(ui.PlotView->image()->rows_coloured_last() > 0);
    }

    // The 3D page makes its heights when it paints: when their memory cannot
    // be had, the same warning comes once, the history is kept, and the page
    // goes on without a surface.
    void surface_without_memory_warns_once() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        press_ok(f, {"64", "200", "100", "250", "0", "25"});
        // The 3D page must be showing before the failures start, since its heights are made when
        // it paints.
        QTest::mouseClick(ui.dimension_radio3, Qt::LeftButton);
        {
            // The history fits; 200 rows of the surface's pooled columns do not.
            const RefusedBuffers refuse([](std::size_t bytes) {
                // Refuses whole multiples of 200 rows * 4 bytes = 800, from 800 up to but not
                // including 200 * 64 * 8 = 102400. A buffer of 51200 bytes is refused, one of
                // 102400 passes.
                return bytes < 200 * 64 * 8 && bytes >= 200 * 4 && bytes % (200 * 4) == 0;
            });
            WarningWatcher watcher;
            for (int i = 0; i < 3; ++i) {
                ui.waterfall.push_row(std::vector<double>(64, 5.0));
                ui.redraw();
                // Makes the page paint at once, which is what asks for the heights. The picture
                // itself does not matter while memory is refused.
                ui.threeDWidget->capture_frame();
            }
            QTRY_COMPARE(watcher.titles, QStringList{"Not enough memory"});
            QTest::qWait(50);
            QCOMPARE(watcher.titles.size(), 1);
            QCOMPARE(ui.waterfall.at(2, 0), 5.0);
        }
        // A fresh watcher with an empty list, so the warning from the failing phase cannot hide a
        // new one.
        WarningWatcher watcher;
        ui.redraw();
        // A frame must come out once memory is available, this time without any warning.
        QVERIFY(!ui.threeDWidget->capture_frame().isNull());
        QTest::qWait(50);
        QVERIFY(watcher.titles.isEmpty());
    }

    // Three formats on two pages give six rows, since each format keeps metadata in its own way
    // and each page makes its picture by its own path.
    void image_export_data() {
        QTest::addColumn<bool>("three_d");
        QTest::addColumn<QString>("extension");
        for (const char* ext : {".png", ".jpg", ".tiff"}) {
            QTest::newRow(qPrintable(QString("2D ") + ext)) << false << QString(ext);
            QTest::newRow(qPrintable(QString("3D ") + ext)) << true << QString(ext);
        }
    }
    // The picture carries the time of the newest row and the parameters in
    // its metadata (TIFF keeps only the description); the pixels are those of
    // the same picture saved without them.
    void image_export() {
        QFETCH(bool, three_d);
        QFETCH(QString, extension);
        // Taken before the program starts, so it is a lower bound for the time of every row made
        // in this run.
        const qint64 started = wall_clock_ms();
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        f.program->window().resize(900, 650);
        ui.menu_test->trigger();
        ui.sampling_period = 5;
        QTest::mouseClick(ui.test_button, Qt::LeftButton);
        // At a period of 5 ms, 20 rows take about 100 ms; the wait is on the count and not on the
        // clock, so a slow machine does not fail.
        QTRY_VERIFY(ui.waterfall.pushes() >= 20);
        // Stops the rows before saving: the newest row's time and the pixels are compared again
        // later and must not change in between.
        QTest::mouseClick(ui.stop_button, Qt::LeftButton);
        if (three_d) QTest::mouseClick(ui.dimension_radio3, Qt::LeftButton);
        QTest::qWait(50);
        // The name has no extension here, so the one from the filter must be appended: " .png"
        // leads to picture.png.
        ui.ask_save_file_name = [extension](QString* filter) {
            *filter = " " + extension;
            return QStringLiteral("picture");
        };
        ui.menu_save->trigger();
        const QByteArray file = read_bytes("picture" + extension);
        const QImage image = QImage::fromData(file);
        QVERIFY2(!image.isNull(), qPrintable("picture" + extension));
        const QWidget* page = three_d ? static_cast<QWidget*>(ui.stackedWidget->widget(1))
                                      : static_cast<QWidget*>(ui.stackedWidget->widget(0));
        // The image counts device pixels and the widget logical ones, so the size is divided by
        // the pixel ratio first.
        QCOMPARE(image.size() / image.devicePixelRatio(), page->size());

        // Taken by this run's clock.
        QVERIFY(ui.waterfall.row_time(0) >= started && ui.waterfall.row_time(0) <= wall_clock_ms());
        const QString newest = iso_utc(ui.waterfall.row_time(0));
        // The TIFF text is taken from the file's bytes by tiff_description(), the others through
        // the image's text keys. If there is no description the result is empty, and the checks
        // below fail instead of reading a missing value.
        const QString description = extension == ".tiff"
                                        ? QString::fromUtf8(tiff_description(file).value_or(""))
                                        : image.text("Description");
        for (const QString& expected :
             {"Newest row time: " + newest, QStringLiteral("Spectrum length: 1024"),
              QStringLiteral("Spectrum depth: 600"), QStringLiteral("Sampling period: 5 ms"),
              QStringLiteral("Frequency offset: 9600 kHz")})
            QVERIFY2(description.contains(expected), qPrintable(description));
        // PNG is also checked for single entries under their own keys, besides the joined
        // description.
        if (extension == ".png") {
            QCOMPARE(image.text("Newest row time"), newest);
            QCOMPARE(image.text("Amplitude maximum"), QStringLiteral("25 dB"));
        }

        // Draws the same picture again after saving; this works because the rows have stopped.
        const QImage shown =
            three_d ? ui.threeDWidget->capture_frame() : ui.PlotView->render_to_image();
        QByteArray plain;
        QBuffer buffer(&plain);
        buffer.open(QIODevice::WriteOnly);
        // Encodes the reference in the same format, with the dot cut from the extension. JPEG is
        // lossy, so the saved file could not be compared with the unencoded picture.
        QVERIFY(QImageWriter(&buffer, extension.mid(1).toLatin1()).write(shown));
        const QImage without = QImage::fromData(plain);
        // The two decoded images may use different pixel formats; converting both leaves only the
        // pixels to compare.
        QCOMPARE(image.convertToFormat(QImage::Format_ARGB32),
                 without.convertToFormat(QImage::Format_ARGB32));
    }
};

// Needs the full widget application, as these tests show real windows and send them key and mouse
// events.
QTEST_MAIN(TestParametersAndFiles)
#include "test_parameters_and_files.moc"
