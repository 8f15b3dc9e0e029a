// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the complete program as main() does, points it at a server, presses
// its real Connect button and saves a screenshot of the window after a while.
// Used by the run script on machines without a display.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cstdio>

#include "app/centre_dialog.h"
#include "app/main_window.h"
#include "app/options_window.h"
#include "app/program.h"
#include "views/waterfall/level_menu.h"
#include "views/trace/spectrum_trace.h"
#include "views/surface/surface_menu.h"
#include "views/surface/surface_view.h"

// Carries out the command line in two stages. Before the event loop runs, it sets up the session
// through the program's own widgets: the row period, recording, server address, view and colour
// map. Steps that need received data, such as markers, level fitting and the cursor, wait in one
// timer callback that runs after the chosen seconds, takes the screenshot, prints the row count
// and ends the loop. That callback uses locals of main() by reference, which works because main()
// is still inside app.exec() at that time. A failed save gives exit status 1, while a missing
// connection is only printed.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription("Runs the viewer against a server and saves a screenshot.");
    cli.addHelpOption();
    cli.addOption({"host", "Server address.", "host", "127.0.0.1"});
    cli.addOption({"port", "Server port.", "port", "8888"});
    cli.addOption({"period", "Row period in ms, set through the options dialog.", "ms", "40"});
    cli.addOption({"seconds", "How long to receive before the screenshot.", "s", "8"});
    cli.addOption({"output", "PNG file to write.", "file", "lumaris.png"});
    cli.addOption({"view", "Page to show: 2d or 3d.", "page", "2d"});
    cli.addOption({"cursor", "Switch the cursor readout on and point at the middle of the plot."});
    cli.addOption({"colormap", "Colour map to pick.", "name", "viridis"});
    cli.addOption({"size", "Window size.", "WxH", "1000x700"});
    cli.addOption({"trace", "Show the spectrum trace."});
    cli.addOption({"holds", "Show max hold, min hold and average on the trace."});
    cli.addOption({"markers", "Peak search, then markers on the next strongest peaks."});
    cli.addOption({"hold-levels", "Fit the bar's levels to the data and hold them."});
    cli.addOption({"reset", "Press Reset (the crop fields then show the dialog's text forms)."});
    cli.addOption({"fit-height", "On the 3D page: fit the height to the data."});
    cli.addOption({"zoom", "On the 3D page: wheel notches over the middle of the view.", "n"});
    cli.addOption({"record", "Record every row to this spectrum log.", "file"});
    cli.addOption({"clock", "Label the time axis with the rows' clock times."});
    cli.addOption({"local-time", "With --clock: in the local time zone."});
    cli.addOption({"centre", "Centre frequency, as typed in its dialog (\"100 MHz\").", "text"});
    // Ends the process itself on --help or an unknown option, before any window is built.
    cli.process(app);

    Program program;
    Ui_MainWindow& ui = program.ui();
    const QStringList size = cli.value("size").split('x');
    // value() gives an empty string for a missing part, which toInt() turns into 0, where plain
    // indexing would run off the list.
    program.window().resize(size.value(0).toInt(), size.value(1).toInt());

    // A shorter period through the real options dialog, so the picture fills quickly.
    program.options().sampling_edit->setText(cli.value("period"));
    program.options_dialog().accept();

    // Comes before the Connect click, so that recording is asked for before the first row can
    // arrive.
    if (cli.isSet("record")) {
        const QString log = cli.value("record");
        // Supplies the file name with nobody there to type it, so it has to be in place before the
        // action is triggered. The name is captured by value because the callback outlives this
        // block.
        ui.ask_record_file_name = [log] { return log; };
        ui.menu_record->trigger();
    }

    ui.IP_edit->setText(cli.value("host"));
    ui.socket_edit->setText(cli.value("port"));
    QTest::mouseClick(ui.connect_button, Qt::LeftButton);

    // Pressed before the choices below are made, so that they are applied on top of the reset.
    if (cli.isSet("reset")) QTest::mouseClick(ui.reset_button, Qt::LeftButton);
    if (cli.isSet("trace")) ui.menu_trace->trigger();
    // Set, not toggled: the user's remembered choices may have them on already.
    if (cli.isSet("clock")) ui.menu_clock_axis->setChecked(true);
    if (cli.isSet("local-time")) ui.menu_local_time->setChecked(true);
    if (cli.isSet("centre")) {
        ui.menu_centre->trigger();
        // The text goes in after the menu action, so this relies on trigger() returning while the
        // dialog is still open.
        ui.centre_dialog->centre_edit->setText(cli.value("centre"));
        ui.centre_dialog->accept();
    }
    if (cli.isSet("holds"))
        for (QAction* a :
             {ui.trace->max_hold_action, ui.trace->min_hold_action, ui.trace->average_action})
            a->trigger();
    if (cli.value("view") == "3d") QTest::mouseClick(ui.dimension_radio3, Qt::LeftButton);
    // On a combo box that is not editable, setCurrentText() picks the entry with this text and
    // leaves the choice as it was if there is none.
    ui.colormap_combobox->setCurrentText(cli.value("colormap"));
    const QString output = cli.value("output");
    int status = 0;
    // Fractions count: 2.5 gives 2500 ms. Text that is not a number gives 0, and the callback then
    // runs as soon as the loop starts.
    QTimer::singleShot(int(cli.value("seconds").toDouble() * 1000), [&] {
        if (cli.isSet("markers")) {
            // Has to come first, as the other markers are placed relative to marker 0.
            ui.trace->peak_search();
            // Clicks on the trace beside the strongest peak.
            const double first = ui.trace->markers().bin(0) - ui.waterfall_fbins / 2.0;
            // Positions here count from the middle of the spectrum: with waterfall_fbins 1024 and
            // the peak in bin 600, first is 88 and the markers go to -212, -32 and 288.
            for (double dx : {-300.0, -120.0, 200.0}) ui.trace->place_marker(first + dx);
        }
        if (cli.isSet("fit-height")) ui.surface_menu->fit_height_action->trigger();
        if (cli.isSet("zoom")) {
            QWidget* view = ui.threeDWidget;
            const QPointF middle(view->width() / 2.0, view->height() / 2.0);
            for (int i = 0; i < cli.value("zoom").toInt(); ++i) {
                // An angle delta of 120 is one notch of a common wheel, in Qt's units of an eighth
                // of a degree. Each notch is sent as its own event, as a real wheel would do.
                QWheelEvent wheel(middle, view->mapToGlobal(middle), QPoint(), QPoint(0, 120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(view, &wheel);
            }
            // qWait() keeps the event loop running, so drawing and incoming rows go on inside this
            // callback; a plain sleep would hold up both.
            QTest::qWait(1500);  // a zoomed frame is drawn in slices
        }
        if (cli.isSet("hold-levels")) {
            // Fitted before it is held, so that the levels kept are the fitted ones.
            ui.level_menu->fit_action->trigger();
            ui.level_menu->hold_action->trigger();
        }
        QTest::qWait(300);  // the repaints they asked for
        if (cli.isSet("cursor")) {
            QTest::mouseClick(ui.cursor_checkbox, Qt::LeftButton);
            // The page on show depends on --view, so the pointer goes to whichever one the stack
            // has in front. On a plot of 800 by 400 it lands at (320, 100).
            QWidget* plot = ui.stackedWidget->currentWidget();
            QTest::mouseMove(plot, QPoint(plot->width() * 2 / 5, plot->height() / 4));
            QTest::qWait(100);
        }
        // What the display shows: a widget grab leaves out text painted over
        // the OpenGL frame.
        QMainWindow& w = program.window();
        const QPixmap shot = w.screen()->grabWindow(w.winId());
        // The image format follows from the suffix of the file name, so a name without a known
        // suffix fails here as well.
        if (!shot.save(output)) {
            std::fprintf(stderr, "Could not write %s\n", qPrintable(output));
            status = 1;
        }
        std::printf("Rows received: %llu\n",
                    static_cast<unsigned long long>(ui.waterfall.pushes()));
        if (!ui.server_connect)
            std::printf("Not connected: %s\n", qPrintable(ui.connect_label->toolTip()));
        std::fflush(stdout);
        ui.timer_stop();
        // Only asks the loop to stop; the status reaches the shell as the return value of
        // app.exec() below.
        app.exit(status);
    });
    return app.exec();
}
