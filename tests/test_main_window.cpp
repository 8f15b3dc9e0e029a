// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as built at start-up, and the commands of the control
// column, driven through the real widgets.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>

#include "app/user_choices.h"
#include "files/spectrum_recorder.h"
#include "program_fixture.h"
#include "views/trace/spectrum_trace.h"
#include "views/surface/surface_view.h"
#include "views/waterfall/waterfall_plot.h"

// Starts the whole program through ProgramFixture and drives its real widgets, then reads the
// results back from the window, the waterfall, the timers and the files on disk. Every test slot
// builds its own fixture, so nothing set in one test reaches the next. Where a restart matters, a
// test drops the program but keeps the fixture, and with it the same home folder. The slots ending
// in _data fill tables that Qt Test feeds, row by row, to the slot of the same name without that
// ending.
class TestMainWindow : public QObject {
    Q_OBJECT
  private slots:
    void frame() {
        ProgramFixture f;
        f.start();
        QMainWindow& w = f.program->window();
        QCOMPARE(w.windowTitle(), QStringLiteral("Lumaris"));
        QCOMPARE(w.size(), QSize(750, 581));
        QCOMPARE(w.centralWidget()->objectName(), QStringLiteral("centralwidget"));
        QCOMPARE(w.centralWidget()->minimumSize(), QSize(750, 540));
        QVERIFY(f.find<QStatusBar>("statusbar"));
        auto* stack = f.find<QStackedWidget>("stackedWidget");
        QVERIFY(stack);
        QCOMPARE(stack->count(), 2);
        QCOMPARE(stack->currentIndex(), 0);
        // Page 0 is the 2D plot and page 1 the 3D view; dimension_switch_enables_2d_controls
        // relies on that order. The casts bring both sides to QWidget*, since QCOMPARE wants two
        // values of one type.
        QCOMPARE(static_cast<QWidget*>(f.ui().PlotView), stack->widget(0));
        QCOMPARE(static_cast<QWidget*>(f.ui().threeDWidget), stack->widget(1));
        auto* box = f.find<QGroupBox>("functions_box");
        QCOMPARE(box->title(), QStringLiteral("Functions"));
        // 240 wide, or wider by what the crop fields need to hold their texts.
        QCOMPARE(box->maximumHeight(), 520);
        QVERIFY(box->maximumWidth() >= 240);
        // The crop widget has to grow by the same amount as the box around it. If the texts need a
        // box of 260, grown is 20 and the crop widget must be 221 wide. The check before this
        // keeps grown from being negative.
        const int grown = box->maximumWidth() - 240;
        QCOMPARE(f.find<QWidget>("crop_widget")->width(), 201 + grown);
    }

    // The names are object names, which the test uses to look the widgets up, so renaming a widget
    // in the form breaks its row here. The texts are those shown right after start, before any
    // settings file exists.
    void texts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const char* rows[][2] = {
            {"IP_label", "Server IP Address"},
            {"IP_edit", "localhost"},
            {"socket_label", "Socket"},
            {"socket_edit", "8888"},
            {"connect_button", "Connect"},
            {"connect_label", "Disconnected"},
            {"saveconf_button", "Save Configuration"},
            {"test_button", "Test"},
            {"exit_button", "Exit"},
            {"stop_button", "Stop"},
            {"crop_box", "Crop plot"},
            {"interpolation_box", "Interpolate plot"},
            {"cursor_box", "Cursor"},
            {"colormap_box", "Colormap"},
            {"dimension_box", "2D/3D plot"},
            {"row_box", "Setting number of drawn rows"},
            {"f1_label", "f\u2081:"},
            {"f1_edit", "-9600"},
            {"kHz_label1", "kHz"},
            {"f2_label", "f\u2082:"},
            {"f2_edit", "9600"},
            {"kHz_label2", "kHz"},
            {"t1_label", "t\u2081:"},
            {"t1_edit", "0"},
            {"s_label1", "s"},
            {"t2_label", "t\u2082:"},
            {"t2_edit", "600"},
            {"s_label2", "s"},
            {"crop_button", "Crop"},
            {"reset_button", "Reset"},
            {"antialiasing_checkbox", "Antialising"},
            {"interpolation_checkbox", "Interpolation"},
            {"cursor_checkbox", "Enable cursor"},
            {"colormap_combobox", "viridis"},
            {"dimension_radio2", "2D"},
            {"dimension_radio3", "3D"},
            {"row_number_label", "Number of drawn rows"},
            {"row_number_edit", "1"},
            {"row_number_button", "Set"},
        };
        // The object name doubles as the row's tag, so a failure names the widget. The texts hold
        // characters outside ASCII, such as the subscript digits, and are therefore read as UTF-8.
        for (const auto& r : rows)
            QTest::newRow(r[0]) << QString::fromUtf8(r[0]) << QString::fromUtf8(r[1]);
    }
    // Finds one widget by name and reads its text through whichever base class it turns out to
    // have. QAbstractButton covers push buttons, check boxes and radio buttons alike. A widget of
    // some other class leaves the string empty and fails, as no row expects an empty text.
    void texts() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        ProgramFixture f;
        f.start();
        QWidget* w = f.program->window().findChild<QWidget*>(name);
        // findChild gives null for an unknown name; stopping here reports that name instead of a
        // puzzling empty text.
        QVERIFY2(w, qPrintable(name));
        QString shown;
        if (auto* l = qobject_cast<QLabel*>(w))
            shown = l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            shown = e->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            shown = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            shown = g->title();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            shown = c->currentText();
        QCOMPARE(shown, text);
    }

    // Flattens the menu into one list of strings, a separator as "-" and an action as name=text. A
    // single comparison then catches a wrong order, a changed text, a renamed action and an extra
    // or missing entry.
    void menu_entries_in_order() {
        ProgramFixture f;
        f.start();
        auto* menu = f.find<QMenu>("menu");
        QCOMPARE(menu->title(), QStringLiteral("Menu"));
        QStringList entries;
        for (QAction* a : menu->actions())
            entries << (a->isSeparator() ? "-" : a->objectName() + "=" + a->text());
        QCOMPARE(entries,
                 (QStringList{"menu_load=Load file", "menu_save=Save as ..", "menu_options=Options",
                              "menu_test=Testing version", "menu_trace=Spectrum trace",
                              "menu_clock_axis=Clock time axis", "menu_local_time=Local time",
                              "menu_centre=Centre frequency\u2026", "menu_newest=Newest frame only",
                              "menu_reconnect=Reconnect automatically", "menu_record=Record\u2026",
                              "-", "menu_exit=Exit"}));
        // The trace and the stream's options are choices, off at start; so is the recording.
        for (QAction* a : {f.ui().menu_trace, f.ui().menu_newest, f.ui().menu_reconnect,
                           f.ui().menu_clock_axis, f.ui().menu_local_time})
            QVERIFY2(a->isCheckable() && !a->isChecked(), qPrintable(a->objectName()));
        QVERIFY(!f.ui().menu_local_time->isEnabled());  // a choice of the clock axis
        QVERIFY(!f.ui().menu_centre->isCheckable());
        // Besides the check marks, the client and the recorder themselves must be in the off
        // state, so that menu and behaviour agree from the start.
        QVERIFY(!f.ui().spec_client.newest_only());
        QVERIFY(!f.ui().recorder->recording() && f.ui().recording_label->isHidden());
    }

    // The menu's choices are the user's own: kept in the per-user settings
    // place, taken up at the next start, never in SPECTRUM_PLOT.INI.
    void choices_are_remembered_per_user() {
        // Goes through three starts in one home folder: the first turns the choices on, the second
        // finds them on and turns them off, the third finds them off.
        ProgramFixture f;
        f.start();
        // The fixture's empty home, not the real user's.
        const QString config = f.home() + "/.config";
        QCOMPARE(f.ui().user_choices->file_name(), config + "/Lumaris/Lumaris.conf");
        QVERIFY(!QFile::exists(f.ui().user_choices->file_name()));  // starting writes nothing

        // Triggering a checkable action flips it. All three are off at a first start, so one
        // trigger turns them on.
        for (const char* name : {"menu_trace", "menu_newest", "menu_reconnect"})
            f.find<QAction>(name)->trigger();
        // The file has to be there while the program is still running, so the choices cannot wait
        // for a clean exit to be written.
        QVERIFY(QFile::exists(config + "/Lumaris/Lumaris.conf"));
        QTest::mouseClick(f.ui().saveconf_button, Qt::LeftButton);
        // A relative name, so the file is looked for in the current working directory, apart from
        // the per-user place.
        QFile ini("SPECTRUM_PLOT.INI");
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray saved = ini.readAll();
        // The search heeds upper and lower case, hence both spellings of two of the words. On
        // failure the whole saved file is printed.
        for (const char* word : {"trace", "newest", "reconnect", "Newest", "Reconnect"})
            QVERIFY2(!saved.contains(word), saved.constData());

        // The next start takes them up, with their effects.
        f.program.reset();
        // Only the program was destroyed; the fixture and its home live on, so this start reads
        // what the first one wrote.
        f.start();
        for (QAction* a : {f.ui().menu_trace, f.ui().menu_newest, f.ui().menu_reconnect})
            QVERIFY2(a->isChecked(), qPrintable(a->objectName()));
        // A check mark alone could be restored without its effect, so the client's flag and the
        // trace's shown state are asked as well.
        QVERIFY(f.ui().spec_client.newest_only());
        QVERIFY(f.ui().trace->shown());

        // Turned off, the next start is as specified again.
        for (QAction* a : {f.ui().menu_trace, f.ui().menu_newest, f.ui().menu_reconnect})
            a->trigger();
        f.program.reset();
        // Shows that turning a choice off is stored too, and not just turning it on.
        f.start();
        for (QAction* a : {f.ui().menu_trace, f.ui().menu_newest, f.ui().menu_reconnect})
            QVERIFY2(!a->isChecked(), qPrintable(a->objectName()));
        QVERIFY(!f.ui().spec_client.newest_only());
    }

    // Pins the values that other parts start from, before any button is pressed and with no
    // settings file to read.
    void start_state() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        // isHidden tells whether the widget itself was hidden; isVisible would also be false for a
        // shown button in a window that is not on screen.
        QVERIFY(ui.test_button->isHidden());
        QVERIFY(!ui.server_connect);
        QVERIFY(!ui.timer_connect.isActive() && !ui.timer_test.isActive());
        // Qt's default timers are coarse and may be off by about 5 %, which would let the pace of
        // the rows drift; both timers have to ask for the precise kind.
        QCOMPARE(ui.timer_connect.timerType(), Qt::PreciseTimer);
        QCOMPARE(ui.timer_test.timerType(), Qt::PreciseTimer);
        QCOMPARE(ui.rline, 0);
        QCOMPARE(ui.rline_max, 1);
        QCOMPARE(ui.waterfall.depth(), 600);
        QCOMPARE(ui.waterfall.bins(), 1024);
        QVERIFY(ui.dimension_radio2->isChecked());
        QVERIFY(!ui.cursor_checkbox->isChecked());
        QVERIFY(!f.program->options_dialog().isVisible());
        // Exactly these two entries are logged at start without settings.
        // stop_when_idle_only_enables_buttons counts on the number.
        QCOMPARE(f.log, (QStringList{"Sections: []", "Main section does not exist in config."}));
    }

    // Follows one test run from showing the button to Stop. The order matters: the period is set
    // before the click because the timer takes it up when it starts.
    void test_source_and_stop() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        // Only the menu entry shows or hides the Test button.
        ui.menu_test->trigger();
        QVERIFY(!ui.test_button->isHidden());
        ui.menu_test->trigger();
        QVERIFY(ui.test_button->isHidden());
        ui.menu_test->trigger();

        ui.sampling_period = 10;
        QTest::mouseClick(ui.test_button, Qt::LeftButton);
        QVERIFY(!ui.connect_button->isEnabled());
        QVERIFY(ui.timer_test.isActive());
        QCOMPARE(ui.timer_test.interval(), 10);
        // The timer fires only while events are processed, and QTRY_VERIFY keeps processing them
        // until the condition holds or its time runs out. More rows may arrive between two looks,
        // so the count is a lower bound.
        QTRY_VERIFY(ui.waterfall.pushes() >= 3);
        // A test row is the synthetic peak: low at the edges, high in the middle.
        QVERIFY(ui.waterfall.at(0, 512) > ui.waterfall.at(0, 0) + 10);

        // Changing the period does not touch the running timer.
        ui.sampling_period = 50;
        // The period is now 50, yet the interval stays at the 10 it was started with.
        QCOMPARE(ui.timer_test.interval(), 10);

        // Hiding the button does not stop the test.
        ui.menu_test->trigger();
        QVERIFY(ui.timer_test.isActive());

        QTest::mouseClick(ui.stop_button, Qt::LeftButton);
        QVERIFY(!ui.timer_test.isActive());
        QVERIFY(ui.connect_button->isEnabled());
        // Enabled and hidden are separate states: Stop makes the Test button usable again but does
        // not bring it back into view.
        QVERIFY(ui.test_button->isEnabled());
        QVERIFY(ui.test_button->isHidden());
    }

    void stop_when_idle_only_enables_buttons() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        // Disabled by hand to imitate a running source, though neither a connection nor the test
        // timer is active.
        ui.connect_button->setEnabled(false);
        ui.test_button->setEnabled(false);
        QTest::mouseClick(ui.stop_button, Qt::LeftButton);
        QVERIFY(ui.connect_button->isEnabled());
        QVERIFY(ui.test_button->isEnabled());
        QCOMPARE(ui.connect_label->text(), QStringLiteral("Disconnected"));
        // Still the two entries from start-up, so an idle Stop logs nothing.
        QVERIFY(f.log.size() == 2);
    }

    // A number is cut to a whole one before it is judged. Accepted input is written back in its
    // cut form; refused input stays as typed and leaves the limit at the 5 set by the test.
    void drawn_rows_field_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field_after");
        QTest::addColumn<int>("rline_max");
        QTest::addColumn<bool>("warned");
        QTest::newRow("2.9") << "2.9"
                             << "2" << 2 << false;
        QTest::newRow("1e1") << "1e1"
                             << "10" << 10 << false;
        QTest::newRow("0") << "0"
                           << "0" << 5 << true;
        // Cut to 0, so it is refused like a plain 0, and the field keeps "0.5" for the user to
        // correct.
        QTest::newRow("0.5") << "0.5"
                             << "0.5" << 5 << true;
        QTest::newRow("-1") << "-1"
                            << "-1" << 5 << true;
        QTest::newRow("letters") << "many"
                                 << "many" << 5 << true;
    }
    void drawn_rows_field() {
        QFETCH(QString, typed);
        QFETCH(QString, field_after);
        QFETCH(int, rline_max);
        QFETCH(bool, warned);
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        // Neither 5 nor 3 is a start value (those are 1 and 0), so a value that was kept can be
        // told from one that was reset.
        ui.rline_max = 5;
        ui.rline = 3;
        // The field starts with "1"; without clearing it, typing 2.9 could end up as 12.9.
        ui.row_number_edit->clear();
        QTest::keyClicks(ui.row_number_edit, typed);
        // Has to come before the click, because the warning is raised by that click and its texts
        // are checked right after it.
        if (warned) f.expect_warning();
        QTest::mouseClick(ui.row_number_button, Qt::LeftButton);
        QCOMPARE(ui.row_number_edit->text(), field_after);
        QCOMPARE(ui.rline_max, rline_max);
        if (warned) {
            QCOMPARE(f.warning_title, QStringLiteral("Invalid value"));
            QCOMPARE(f.warning_text,
                     QStringLiteral("Entered value must be an integer higher than 0."));
            // A refused entry must leave the row counter alone as well as the limit.
            QCOMPARE(ui.rline, 3);
        }
    }

    void dimension_switch_enables_2d_controls() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        // Controls that work on the 2D plot alone. The crop fields and buttons are listed one by
        // one rather than through a box around them.
        const char* names[] = {"cursor_box",  "interpolation_box", "f1_edit",
                               "f2_edit",     "t1_edit",           "t2_edit",
                               "crop_button", "reset_button",      "colormap_box"};
        QTest::mouseClick(ui.dimension_radio3, Qt::LeftButton);
        QVERIFY(ui.dimension_radio3->isChecked());
        QCOMPARE(ui.stackedWidget->currentIndex(), 1);
        for (const char* n : names) QVERIFY2(!f.find<QWidget>(n)->isEnabled(), n);
        // The number of drawn rows stays adjustable in 3D, so its box must not be disabled along
        // with the others.
        QVERIFY(ui.row_box->isEnabled());
        // The way back is tested too: the first page returns and all the listed controls are
        // usable again.
        QTest::mouseClick(ui.dimension_radio2, Qt::LeftButton);
        QCOMPARE(ui.stackedWidget->currentIndex(), 0);
        for (const char* n : names) QVERIFY2(f.find<QWidget>(n)->isEnabled(), n);
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
