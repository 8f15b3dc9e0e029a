// SPDX-License-Identifier: GPL-3.0-or-later
// The function groups of the 2D page, driven through the real program.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include "app/options_window.h"
#include "program_fixture.h"
#include "views/waterfall/cursor_readout.h"
#include "views/waterfall/waterfall_plot.h"

namespace {
// Operates the 2D page as a user would, with key presses, clicks and menu actions, and then reads
// the state of the plot, cursor and fields. Each test makes its own ProgramFixture and calls
// start() before it touches the widgets, so a settings file has to be written before that call.
// Parameters such as the sampling period are partly set straight in the window object, and the
// next button press picks them up. The view is measured in bins and rows, the crop fields in kHz
// and seconds, with 18.75 kHz per bin at the start values.
void set_fields(Ui_MainWindow& ui, const QString& f1, const QString& f2, const QString& t1,
                const QString& t2) {
    const std::pair<QLineEdit*, QString> fields[] = {
        {ui.f1_edit, f1}, {ui.f2_edit, f2}, {ui.t1_edit, t1}, {ui.t2_edit, t2}};
    for (const auto& [edit, text] : fields) {
        // Typed keys are inserted into the text already there, so the start value has to go first.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
}
}  // namespace

class TestPlotControls : public QObject {
    Q_OBJECT
  private slots:
    void colour_maps_offered() {
        ProgramFixture f;
        f.start();
        QStringList offered;
        for (int i = 0; i < f.ui().colormap_combobox->count(); ++i)
            offered << f.ui().colormap_combobox->itemText(i);
        // Tests for presence, so further maps may be offered without breaking this.
        for (const char* name : {"viridis", "inferno", "magma", "plasma", "cividis", "turbo"})
            QVERIFY2(offered.contains(name), name);
        QCOMPARE(f.ui().PlotView->colormap_name(), QStringLiteral("viridis"));
        // Changing the current text makes the box emit its change signals, which is how the choice
        // reaches the plot.
        f.ui().colormap_combobox->setCurrentText("magma");
        QCOMPARE(f.ui().PlotView->colormap_name(), QStringLiteral("magma"));
    }

    void crop_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("period");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QList<double>>("box");
        QTest::addColumn<bool>("unshowable");  // refused for the axes, not for the rules
        QTest::newRow("middle half, newest 300 rows")
            << QStringList{"-4800", "4800", "0", "300"} << 1000 << true
            << QList<double>{-256, 256, 0, 300} << false;
        QTest::newRow("500 ms period doubles the rows")
            << QStringList{"-9600", "9600", "0", "150"} << 500 << true
            << QList<double>{-512, 512, 0, 300} << false;
        QTest::newRow("wider than the history")
            << QStringList{"-19200", "19200", "0", "1200"} << 1000 << true
            << QList<double>{-1024, 1024, 0, 1200} << false;
        // The limits are extreme but still fit the axes. At 1000 ms a row is one second, so 1e-200
        // s is 1e-200 rows.
        QTest::newRow("huge but showable")
            << QStringList{"-1e200", "1e200", "0", "1e-200"} << 1000 << true
            << QList<double>{-1e200 / 18.75, 1e200 / 18.75, 0, 1e-200} << false;
        // 1e300 is a finite double and satisfies f1 < f2, so the input rules accept it and the
        // refusal has to come from the axes, with its own message.
        QTest::newRow("band too wide for the view") << QStringList{"-1e300", "1e300", "0", "300"}
                                                    << 1000 << false << QList<double>{} << true;
        // The opposite extreme: 0 < 1e-300 meets the rules, but the span is too small for an axis.
        QTest::newRow("span too short for the view") << QStringList{"-4800", "4800", "0", "1e-300"}
                                                     << 1000 << false << QList<double>{} << true;
        QTest::newRow("f1 equals f2")
            << QStringList{"100", "100", "0", "300"} << 1000 << false << QList<double>{} << false;
        QTest::newRow("negative t1") << QStringList{"-4800", "4800", "-1", "300"} << 1000 << false
                                     << QList<double>{} << false;
        QTest::newRow("t1 equals t2")
            << QStringList{"-4800", "4800", "5", "5"} << 1000 << false << QList<double>{} << false;
        QTest::newRow("letters") << QStringList{"low", "4800", "0", "300"} << 1000 << false
                                 << QList<double>{} << false;
    }
    void crop() {
        QFETCH(QStringList, fields);
        QFETCH(int, period);
        QFETCH(bool, accepted);
        QFETCH(QList<double>, box);
        QFETCH(bool, unshowable);
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        // Set after start() and before the click, because the seconds are turned into rows when
        // Crop is pressed: 150 s at 500 ms are 300 rows.
        ui.sampling_period = period;
        set_fields(ui, fields[0], fields[1], fields[2], fields[3]);
        // Kept to show further down that a refused crop leaves the view as it was.
        const ViewBox before = ui.PlotView->view_limits();
        // Has to be announced before the click: the warning comes up while the click is handled,
        // and its texts are read right after it.
        if (!accepted) f.expect_warning();
        QTest::mouseClick(ui.crop_button, Qt::LeftButton);
        const ViewBox after = ui.PlotView->view_limits();
        if (accepted) {
            // Lists are compared element by element with ==, without the tolerance QCOMPARE gives
            // single doubles, so the expected box must hold the very same values.
            QCOMPARE(QList<double>({after.x0, after.x1, after.y0, after.y1}), box);
            // The axes themselves must have moved too, not just the limits the view reports.
            QCOMPARE(ui.PlotView->x_range().lower, box[0]);
            QCOMPARE(ui.PlotView->y_range().upper, box[3]);
        } else {
            QCOMPARE(f.warning_title, QStringLiteral("Invalid value"));
            // QCOMPARE expands to a single statement, so the else still belongs to this if without
            // braces.
            if (unshowable)
                QCOMPARE(f.warning_text,
                         QStringLiteral("The entered band or span is too large or too small to "
                                        "show. Enter a narrower band or a longer span."));
            else
                QCOMPARE(f.warning_text,
                         QString::fromUtf8("Entered values must be floats and must meet these "
                                           "requirements: \nf\u2081 < f\u2082 and 0 <= t\u2081 < "
                                           "t\u2082"));
            QCOMPARE(QList<double>({after.x0, after.x1, after.y0, after.y1}),
                     QList<double>({before.x0, before.x1, before.y0, before.y1}));
        }
    }

    void reset_restores_view_and_texts() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        // A small crop first, so that both the view and the four texts differ from what Reset has
        // to bring back.
        set_fields(ui, "-100", "100", "1", "2");
        QTest::mouseClick(ui.crop_button, Qt::LeftButton);
        // Changed after the crop, so Reset must work with the current period: the view returns to
        // 600 rows, and the last text becomes 600 * 0.5 s = 300.
        ui.sampling_period = 500;
        QTest::mouseClick(ui.reset_button, Qt::LeftButton);
        const ViewBox box = ui.PlotView->view_limits();
        QCOMPARE(QList<double>({box.x0, box.x1, box.y0, box.y1}),
                 QList<double>({-512, 512, 0, 600}));
        QCOMPARE(QStringList({ui.f1_edit->text(), ui.f2_edit->text(), ui.t1_edit->text(),
                              ui.t2_edit->text()}),
                 QStringList({"-9600", "9600", "0", "300"}));
    }

    // Each crop field shows the start of its text (all of it where there is
    // room), also when the dialog has rewritten the frequency as "9600.0".
    void crop_fields_show_their_start() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        // The fields get their final width when the window is laid out and shown; measuring
        // earlier could use other sizes.
        QVERIFY(QTest::qWaitForWindowExposed(&f.program->window()));
        // A long text scrolls inside the field, which moves its start past the left edge. With the
        // cursor at x = 50 and 46 px of text before it, the start is at 4 and visible if the
        // contents begin at 2; with 60 px before it the start is at -10 and hidden.
        const auto start_visible = [](QLineEdit* e) {
            // Where the first character is drawn: left of the cursor by the text before it.
            const QRect cursor = e->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            const int before =
                e->fontMetrics().horizontalAdvance(e->text().left(e->cursorPosition()));
            QStyleOptionFrame opt;
            opt.initFrom(e);
            opt.rect = e->rect();
            const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
            return cursor.center().x() - before >= contents.left();
        };
        for (QLineEdit* e : {ui.f1_edit, ui.f2_edit, ui.t1_edit, ui.t2_edit})
            QVERIFY2(start_visible(e), qPrintable(e->objectName()));
        // Pressing OK without an edit still passes the frequency through the dialog's text field,
        // and Reset then writes it in the longer form with ".0".
        ui.menu_options->trigger();
        QTest::mouseClick(f.program->options().options_buttonbox->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        QTest::mouseClick(ui.reset_button, Qt::LeftButton);
        // Makes sure the longer text is really in the field; otherwise the second round would
        // measure the same texts as the first.
        QCOMPARE(ui.f1_edit->text(), QStringLiteral("-9600.0"));
        for (QLineEdit* e : {ui.f1_edit, ui.f2_edit, ui.t1_edit, ui.t2_edit})
            QVERIFY2(start_visible(e), qPrintable(e->objectName() + " " + e->text()));
    }

    // Every crop field holds the whole text it is given, at the start window
    // size: the frequency offsets of a settings file, up to six digits before
    // the point, in the form Reset writes them.
    void crop_fields_hold_their_texts_data() {
        QTest::addColumn<QString>("offset");
        QTest::newRow("9600.0") << "9600.0";
        // With its minus sign this is nine characters in f1.
        QTest::newRow("six digits") << "999999.0";
        QTest::newRow("six digits and a half") << "123456.5";
    }
    void crop_fields_hold_their_texts() {
        QFETCH(QString, offset);
        ProgramFixture f;
        // The relative name is resolved in the current directory, and the file must be complete
        // before start() for the program to begin with this offset.
        QFile ini(QStringLiteral("SPECTRUM_PLOT.INI"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[main_section]\nserver_ip_addr = localhost\nsocket = 8888\n"
                                 "spectrum length = 1024\nspectrum depth = 600\n"
                                 "frequency offset = %1\nsampling period = 1000\n"
                                 "amplitude minimum = 0\namplitude maximum = 25\n")
                      .arg(offset)
                      .toUtf8());
        // Closing writes out the buffered bytes, so the program does not find an empty or partial
        // file.
        ini.close();
        f.start();
        Ui_MainWindow& ui = f.ui();
        QVERIFY(QTest::qWaitForWindowExposed(&f.program->window()));
        // Shows that the file was used: with a fallback to the start values the width check would
        // measure the wrong text.
        QCOMPARE(ui.f1_edit->text(), "-" + offset);
        for (QLineEdit* e : {ui.f1_edit, ui.f2_edit, ui.t1_edit, ui.t2_edit}) {
            QStyleOptionFrame opt;
            opt.initFrom(e);
            opt.rect = e->rect();
            const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
            const QMargins margins = e->textMargins();
            // QLineEdit keeps two pixels free at each side of its text.
            const int room = contents.width() - margins.left() - margins.right() - 4;
            // Takes the advance width in the field's own font, so the result follows the font and
            // style of the machine running the test.
            const int needed = e->fontMetrics().horizontalAdvance(e->text());
            QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1 \"%2\": %3 px needed, %4 given")
                                                    .arg(e->objectName(), e->text())
                                                    .arg(needed)
                                                    .arg(room)));
        }
    }

    // On a large window the functions panel stays at the top of its column.
    void functions_panel_at_the_top() {
        ProgramFixture f;
        f.start();
        f.program->window().resize(1600, 1000);
        QVERIFY(QTest::qWaitForWindowExposed(&f.program->window()));
        // The window system may apply a resize later, so this keeps processing events until the
        // height has arrived.
        QTRY_COMPARE(f.program->window().height(), 1000);
        Ui_MainWindow& ui = f.ui();
        // contentsRect() leaves out the layout's margins, so its top is the highest place the
        // panel can take.
        QCOMPARE(ui.functions_box->geometry().top(),
                 ui.centralwidget->layout()->contentsRect().top());
        // The extra window height must not stretch the panel.
        QCOMPARE(ui.functions_box->height(), 520);
    }

    void level_rules_of_the_two_sources() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        // A reception redraw colours the data over its own range.
        ui.waterfall.push_row(std::vector<double>(1024, 0.5));
        ui.waterfall.push_row(std::vector<double>(1024, 1.5));
        // Rows pushed directly into the history do not go through reception, so the redraw is
        // asked for here. The two flat rows give a data range of exactly 0.5 to 1.5.
        ui.redraw();
        QCOMPARE(ui.PlotView->image_levels().lower, 0.5);
        QCOMPARE(ui.PlotView->image_levels().upper, 1.5);
        // The colour bar keeps its own upper level of 25 while the image follows the data.
        QCOMPARE(ui.PlotView->colorbar_levels().upper, 25.0);

        // The test source puts the bar's levels back after each 2D redraw.
        ui.menu_test->trigger();
        // A period of 5 ms lets the history fill well within the five seconds that QTRY_VERIFY
        // waits by default.
        ui.sampling_period = 5;
        QTest::mouseClick(ui.test_button, Qt::LeftButton);
        QTRY_VERIFY(ui.waterfall.pushes() >= 5);
        QTest::mouseClick(ui.stop_button, Qt::LeftButton);
        // The image now has the bar's levels of 0 and 25, whatever range the test data covers.
        QCOMPARE(ui.PlotView->image_levels().lower, 0.0);
        QCOMPARE(ui.PlotView->image_levels().upper, 25.0);
    }

    void switches() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        QTest::mouseClick(ui.interpolation_checkbox, Qt::LeftButton);
        QVERIFY(ui.PlotView->interpolation());
        QTest::mouseClick(ui.interpolation_checkbox, Qt::LeftButton);
        QVERIFY(!ui.PlotView->interpolation());
        // Asked of the class, not of a plot, so this setting is shared by the whole process. Here
        // it must start switched off, and the last click below puts it back for the tests that
        // follow.
        QVERIFY(!WaterfallPlot::global_antialiasing());
        QTest::mouseClick(ui.antialiasing_checkbox, Qt::LeftButton);
        QVERIFY(WaterfallPlot::global_antialiasing());
        QTest::mouseClick(ui.antialiasing_checkbox, Qt::LeftButton);
        QVERIFY(!WaterfallPlot::global_antialiasing());
    }

    void cursor_lines_and_parameter_change() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        QTest::mouseClick(ui.cursor_checkbox, Qt::LeftButton);
        QVERIFY(ui.cursor->enabled());
        QVERIFY(ui.cursor->vertical_line() && ui.cursor->horizontal_line());
        // Without some text here, the empty title checked near the end could be one that was never
        // set.
        ui.PlotView->set_title_text("something");

        // New parameters empty the view; the lines come back with the new set-up
        // while the box stays checked.
        const auto press_ok = [&] {
            ui.menu_options->trigger();
            QTest::mouseClick(f.program->options().options_buttonbox->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        };
        // Entered before the dialog is opened by press_ok(), so opening it must keep the text
        // already in the field.
        f.program->options().depth_edit->setText("300");
        press_ok();
        QCOMPARE(ui.waterfall_depth, 300);
        QVERIFY(ui.cursor_checkbox->isChecked());
        // The new depth is the lower end of the full view, which shows that the plot was set up
        // again and not just the number stored.
        QCOMPARE(ui.PlotView->view_limits().y1, 300.0);
        QVERIFY(ui.cursor->vertical_line() && ui.cursor->horizontal_line());
        // Exactly the two cursor lines: leftovers from the earlier set-up would raise the count.
        QCOMPARE(ui.PlotView->itemCount(), 2);
        // On the waterfall's axes, also with the trace panel above it.
        ui.menu_trace->trigger();
        press_ok();
        // With the trace panel there is more than one axis rect, and a line tied to the wrong axes
        // would follow the panel instead of the waterfall.
        QCOMPARE(ui.cursor->vertical_line()->point1->keyAxis(), ui.PlotView->xAxis);
        QCOMPARE(ui.cursor->horizontal_line()->clipAxisRect(), ui.PlotView->view_rect());
        // A load sets the plot up anew as well.
        ui.ask_save_file_name = [](QString* filter) {
            *filter = QStringLiteral(".csv");
            return QStringLiteral("h.csv");
        };
        // Writes h.csv through the replaced name function, so no file dialog opens and blocks the
        // test; the load below reads the same file back.
        ui.menu_save->trigger();
        ui.ask_open_file_name = [] { return QStringLiteral("h.csv"); };
        ui.menu_load->trigger();
        QVERIFY(ui.cursor->vertical_line() && ui.cursor->horizontal_line());
        ui.menu_trace->trigger();

        // Unchecking clears the title and takes the lines; a new set-up leaves them away.
        QTest::mouseClick(ui.cursor_checkbox, Qt::LeftButton);
        QCOMPARE(ui.PlotView->title_text(), QString());
        // The pointer must become null with the line's removal, since a stale one would refer to a
        // deleted item.
        QVERIFY(!ui.cursor->vertical_line());
        // Another set-up with the box unchecked: the lines depend on the box, not on having been
        // there before.
        press_ok();
        QCOMPARE(ui.PlotView->itemCount(), 0);
        // Checking again has to create new lines, as the earlier ones are gone.
        QTest::mouseClick(ui.cursor_checkbox, Qt::LeftButton);
        QVERIFY(ui.cursor->vertical_line());
    }

    void switching_back_to_2d_shows_current_history() {
        ProgramFixture f;
        f.start();
        Ui_MainWindow& ui = f.ui();
        // The view is switched to 3D before any row arrives, so the 2D image cannot have these
        // rows yet.
        QTest::mouseClick(ui.dimension_radio3, Qt::LeftButton);
        ui.waterfall.push_row(std::vector<double>(1024, -3.0));
        ui.waterfall.push_row(std::vector<double>(1024, 7.0));
        ui.redraw();  // goes to the surface, not the image
        // Switching back must bring the image up to date by itself, as no redraw follows. Its
        // levels then span the two flat rows, -3 to 7; without the update they would still be
        // those from before the switch.
        QTest::mouseClick(ui.dimension_radio2, Qt::LeftButton);
        QCOMPARE(ui.PlotView->image_levels().lower, -3.0);
        QCOMPARE(ui.PlotView->image_levels().upper, 7.0);
    }
};

// Creates a full QApplication, which the widgets of the real program need.
QTEST_MAIN(TestPlotControls)
#include "test_plot_controls.moc"
