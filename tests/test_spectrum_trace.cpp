// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum trace panel, its markers and the colour bar's level menu,
// driven through the real program.
#include <QAction>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <cmath>
#include <limits>

#include "app/options_window.h"
#include "files/csv_waterfall.h"
#include "history/waterfall_buffer.h"
#include "program_fixture.h"
#include "views/waterfall/level_menu.h"
#include "views/trace/spectrum_trace.h"
#include "views/trace/trace_plottable.h"
#include "views/waterfall/waterfall_plot.h"

namespace {
constexpr double no_value = std::numeric_limits<double>::quiet_NaN();

struct Started {
    ProgramFixture fixture;
    Ui_MainWindow* ui = nullptr;
    Started(bool with_trace = true) {
        fixture.start();
        ui = &fixture.ui();
        fixture.program->window().resize(1000, 760);
        if (with_trace) ui->menu_trace->trigger();
        settle();
    }
    void settle() {
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.program->window()));
        ui->PlotView->replot();
        QCoreApplication::processEvents();
    }
    // A row on the history and a 2D redraw, as the reception tick does it
    // (holds and average see the row, the trace the redraw).
    void receive(const std::vector<double>& row) {
        ui->waterfall.push_row(row);
        ui->trace->row_pushed();
        ui->redraw();
    }
    QPoint panel_pixel(double view_x, double level) const {
        const QCPAxisRect* r = ui->trace->panel();
        return QPoint(int(std::lround(r->axis(QCPAxis::atBottom)->coordToPixel(view_x))),
                      int(std::lround(r->axis(QCPAxis::atLeft)->coordToPixel(level))));
    }
};

// Opens the options dialog through the menu, types N, D and the period, presses OK.
void press_ok(Ui_MainWindow& ui, Ui_Options_window& o, const QString& n, const QString& d,
              const QString& period) {
    ui.menu_options->trigger();
    const std::pair<QLineEdit*, QString> fields[] = {
        {o.length_edit, n}, {o.depth_edit, d}, {o.sampling_edit, period}};
    for (const auto& [edit, text] : fields) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    QTest::mouseClick(o.options_buttonbox->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// N levels of 0.5 with peaks: at bin `peak` (value 9) and at bin `other` (value 6).
std::vector<double> peaked_row(int n, int peak, int other) {
    std::vector<double> row(static_cast<size_t>(n), 0.5);
    row[size_t(peak)] = 9.0;
    row[size_t(other)] = 6.0;
    return row;
}

void wheel(QWidget* w, QPoint at, int notches) {
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// A right-click as the window system delivers it: press, release and the
// context menu request.
void right_click(QWidget* w, QPoint at) {
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
}

int pixels_of(const QImage& img, QRgb colour) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) | 0xff000000u) == colour;
    return n;
}
}  // namespace

class TestSpectrumTrace : public QObject {
    Q_OBJECT
  private slots:
    void menu_entry_and_exact_restore() {
        Started s(false);
        Ui_MainWindow& ui = *s.ui;
        const auto entries = ui.menu->actions();
        QCOMPARE(entries.indexOf(ui.menu_trace), entries.indexOf(ui.menu_test) + 1);
        QCOMPARE(ui.menu_trace->text(), QStringLiteral("Spectrum trace"));
        QVERIFY(ui.menu_trace->isCheckable() && !ui.menu_trace->isChecked());
        QVERIFY(!ui.trace->shown());
        ui.waterfall.push_row(std::vector<double>(1024, 1.0));
        ui.redraw();
        s.settle();
        const QImage before = ui.PlotView->render_to_image();
        const int rows = ui.PlotView->plotLayout()->rowCount();

        ui.menu_trace->trigger();
        s.settle();
        QVERIFY(ui.trace->shown());
        // About a quarter of the height it shares with the waterfall.
        const double share = double(ui.trace->panel()->outerRect().height()) /
                             (ui.trace->panel()->outerRect().height() +
                              ui.PlotView->view_rect()->outerRect().height());
        QVERIFY2(share > 0.2 && share < 0.3, qPrintable(QString::number(share)));
        QVERIFY(ui.PlotView->render_to_image() != before);

        ui.menu_trace->trigger();
        s.settle();
        QVERIFY(!ui.trace->shown());
        QCOMPARE(ui.PlotView->plotLayout()->rowCount(), rows);
        QCOMPARE(ui.PlotView->render_to_image(), before);
    }

    // Frequency axis shared to the pixel through everything that moves it.
    void shared_axis_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("start") << "start";
        QTest::newRow("wheel zoom on the waterfall") << "zoom";
        QTest::newRow("wheel zoom on the trace") << "zoom trace";
        QTest::newRow("zoom, then drag the waterfall") << "pan";
        QTest::newRow("crop") << "crop";
        QTest::newRow("reset after crop") << "reset";
        QTest::newRow("N change") << "n";
    }
    void shared_axis() {
        QFETCH(QString, action);
        Started s;
        Ui_MainWindow& ui = *s.ui;
        WaterfallPlot* plot = ui.PlotView;
        const QPoint centre = plot->view_rect()->rect().center() + QPoint(37, 0);
        if (action == "zoom" || action == "pan") wheel(plot, centre, 3);
        if (action == "pan") {
            const double before = plot->xAxis->range().lower;
            QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, centre);
            QTest::mouseMove(plot, centre + QPoint(-120, 0));
            QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, centre + QPoint(-120, 0));
            QVERIFY(plot->xAxis->range().lower > before);
        }
        if (action == "zoom trace") wheel(plot, ui.trace->panel()->rect().center(), 2);
        if (action == "crop" || action == "reset") {
            ui.f1_edit->setText("-3000");
            ui.f2_edit->setText("1234.5");
            QTest::mouseClick(ui.crop_button, Qt::LeftButton);
        }
        if (action == "reset") QTest::mouseClick(ui.reset_button, Qt::LeftButton);
        if (action == "n") press_ok(ui, s.fixture.program->options(), "4096", "600", "1000");
        s.settle();

        QCPAxis* wx = plot->xAxis;
        QCPAxis* tx = ui.trace->panel()->axis(QCPAxis::atBottom);
        if (action != "start") QVERIFY(wx->range().size() != 1024 || action == "reset");
        if (action == "n") QCOMPARE(wx->range().upper, 2048.0);
        QCOMPARE(tx->range().lower, wx->range().lower);
        QCOMPARE(tx->range().upper, wx->range().upper);
        QCOMPARE(ui.trace->panel()->left(), plot->view_rect()->left());
        QCOMPARE(ui.trace->panel()->right(), plot->view_rect()->right());
        for (double f : {0.0, 0.25, 0.5, 0.9, 1.0}) {
            const double x = wx->range().lower + f * wx->range().size();
            QCOMPARE(std::lround(tx->coordToPixel(x)), std::lround(wx->coordToPixel(x)));
        }
    }

    void holds_take_every_pushed_row() {
        Started s;
        Ui_MainWindow& ui = *s.ui;
        // Only every fourth row is drawn; holds and average still see them all.
        ui.row_number_edit->setText("4");
        QTest::mouseClick(ui.row_number_button, Qt::LeftButton);
        ui.menu_test->trigger();
        ui.sampling_period = 2;
        QTest::mouseClick(ui.test_button, Qt::LeftButton);
        QTRY_VERIFY(ui.waterfall.pushes() >= 10);
        QTest::mouseClick(ui.stop_button, Qt::LeftButton);
        // Test start reset the holds: they hold the newest row at that moment
        // (no value yet) and every row pushed since.
        const TraceStatistics& st = ui.trace->statistics();
        const int rows = int(st.rows_seen());
        QCOMPARE(std::uint64_t(rows), ui.waterfall.pushes() + 1);
        for (int c : {0, 100, 511, 512, 1023}) {
            double hi = no_value, lo = no_value;
            for (int r = 0; r < rows; ++r) {
                hi = std::fmax(hi, ui.waterfall.at(r, c));  // fmax and fmin skip NaN
                lo = std::fmin(lo, ui.waterfall.at(r, c));
            }
            QCOMPARE(st.max_hold()[size_t(c)], hi);
            QCOMPARE(st.min_hold()[size_t(c)], lo);
        }
        // On the 3D page the trace is out of sight; the holds go on.
        QTest::mouseClick(ui.dimension_radio3, Qt::LeftButton);
        ui.test();
        QCOMPARE(int(st.rows_seen()), rows + 1);
    }

    void holds_reset_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("reset");
        QTest::newRow("Reset holds") << "reset holds" << true;
        QTest::newRow("N changed") << "n" << true;
        QTest::newRow("D changed") << "d" << true;
        QTest::newRow("period only: the holds stay") << "period" << false;
        QTest::newRow("load") << "load" << true;
    }
    void holds_reset() {
        QFETCH(QString, action);
        QFETCH(bool, reset);
        Started s;
        Ui_MainWindow& ui = *s.ui;
        s.receive(std::vector<double>(1024, 3.0));
        s.receive(std::vector<double>(1024, 1.0));
        QCOMPARE(ui.trace->statistics().max_hold()[7], 3.0);
        const std::uint64_t seen = ui.trace->statistics().rows_seen();
        Ui_Options_window& o = s.fixture.program->options();
        if (action == "reset holds") ui.trace->reset_holds_action->trigger();
        if (action == "n") press_ok(ui, o, "512", "600", "1000");
        if (action == "d") press_ok(ui, o, "1024", "300", "1000");
        if (action == "period") press_ok(ui, o, "1024", "600", "500");
        if (action == "load") {
            WaterfallBuffer h(5, 8);
            h.push_row(std::vector<double>(8, 4.0));
            h.push_row(std::vector<double>{2, no_value, 2, 2, 2, 2, 2, 2});
            ViewerParameters p = ui;
            p.waterfall_depth = 5;
            p.waterfall_fbins = 8;
            QVERIFY(write_csv("small.csv", p, h, nullptr));
            ui.ask_open_file_name = [] { return QStringLiteral("small.csv"); };
            ui.menu_load->trigger();
            QCOMPARE(ui.waterfall_fbins, 8);
            // The trace shows the loaded newest row, NaN as a gap.
            QCOMPARE(ui.trace->newest()[0], 2.0);
            QVERIFY(std::isnan(ui.trace->newest()[1]));
        }
        const TraceStatistics& st = ui.trace->statistics();
        QCOMPARE(st.bins(), ui.waterfall_fbins);
        if (reset) {
            // Started over from the newest row.
            QCOMPARE(st.rows_seen(), std::uint64_t(1));
            QCOMPARE(st.max_hold()[0], ui.waterfall.at(0, 0));
        } else {
            QCOMPARE(st.rows_seen(), seen);
            QCOMPARE(st.max_hold()[7], 3.0);
        }
    }

    void traces_switched_from_the_menu() {
        Started s;
        Ui_MainWindow& ui = *s.ui;
        for (int v : {3, 1, 2}) s.receive(std::vector<double>(1024, v));
        TracePlottable* p = ui.trace->plottable();
        QVERIFY(p->trace_shown(TracePlottable::newest));
        for (QAction* a :
             {ui.trace->max_hold_action, ui.trace->min_hold_action, ui.trace->average_action})
            QVERIFY(a->isCheckable() && !a->isChecked());
        QVERIFY(!p->trace_shown(TracePlottable::max_hold));
        ui.trace->max_hold_action->trigger();
        ui.trace->average_action->trigger();
        QVERIFY(p->trace_shown(TracePlottable::max_hold));
        QVERIFY(p->trace_shown(TracePlottable::average));
        QVERIFY(!p->trace_shown(TracePlottable::min_hold));
        QCOMPARE(p->columns(TracePlottable::max_hold).high[10], 3.0);
        QCOMPARE(p->columns(TracePlottable::newest).high[10], 2.0);
        // The time constant, 10 rows at first, from its submenu.
        QCOMPARE(ui.trace->statistics().time_constant(), 10.0);
        QAction* fifty = ui.trace->menu()->findChild<QAction*>("trace_time_constant_50");
        QVERIFY(fifty && ui.trace->time_constant_group->checkedAction()->text() == "10 rows");
        fifty->trigger();
        QCOMPARE(ui.trace->statistics().time_constant(), 50.0);
        // Right-click on the panel away from markers opens the menu.
        right_click(ui.PlotView, ui.trace->panel()->rect().center());
        QTRY_VERIFY(ui.trace->menu()->isVisible());
        ui.trace->menu()->close();
    }

    void markers_snap_drag_and_texts() {
        Started s;
        Ui_MainWindow& ui = *s.ui;
        // Peaks at bins 300 (9 dB) and 700 (6 dB); view x = bin - 512.
        s.receive(peaked_row(1024, 300, 700));
        s.settle();
        // A click two pixels beside the peak lands on it.
        const QPoint near_peak = s.panel_pixel(300 - 512 + 0.5, 1.0) + QPoint(2, 0);
        QTest::mouseClick(ui.PlotView, Qt::LeftButton, Qt::NoModifier, near_peak);
        QCOMPARE(ui.trace->markers().bin(0), 300);
        // Ctrl+click in the waterfall near the other peak.
        const QPoint in_waterfall(int(ui.PlotView->xAxis->coordToPixel(700 - 512 + 0.5)) - 3,
                                  ui.PlotView->view_rect()->center().y());
        QTest::mouseClick(ui.PlotView, Qt::LeftButton, Qt::ControlModifier, in_waterfall);
        QCOMPARE(ui.trace->markers().bin(1), 700);
        // 18.75 kHz per bin.
        QCOMPARE(ui.trace->marker_texts(),
                 QStringList({"M1: -3975.00 kHz, 9.00 dB",
                              QString::fromUtf8("M2: 3525.00 kHz, 6.00 dB (\u0394f 7500.00 kHz, "
                                                "\u0394A -3.00 dB)")}));
        // A later row moves the levels, not the markers.
        s.receive(std::vector<double>(1024, 1.25));
        QVERIFY(ui.trace->marker_texts()[0].endsWith(QStringLiteral("1.25 dB")));

        // Drag marker 2 along the trace.
        const QPoint grab = s.panel_pixel(700 - 512 + 0.5, 1.0);
        const QPoint to = s.panel_pixel(650 - 512 + 0.5, 1.0);
        QTest::mousePress(ui.PlotView, Qt::LeftButton, Qt::NoModifier, grab);
        QTest::mouseMove(ui.PlotView, to);
        QTest::mouseRelease(ui.PlotView, Qt::LeftButton, Qt::NoModifier, to);
        QCOMPARE(ui.trace->markers().bin(1), 650);

        // Right-click on marker 1 removes it; marker 2 keeps its number.
        right_click(ui.PlotView, s.panel_pixel(300 - 512 + 0.5, 1.0));
        QTRY_VERIFY(!ui.trace->markers().placed(0));
        QVERIFY(ui.trace->markers().placed(1));
        QVERIFY(!ui.trace->menu()->isVisible());
        QVERIFY(ui.trace->marker_texts()[0].startsWith(QStringLiteral("M2: ")));
    }

    void four_markers_and_peak_search() {
        Started s;
        Ui_MainWindow& ui = *s.ui;
        s.receive(peaked_row(1024, 100, 900));
        for (double x : {-400.0, -200.0, 0.0, 200.0}) QVERIFY(ui.trace->place_marker(x));
        QVERIFY(!ui.trace->place_marker(300.0));  // four at most
        // Peak search moves marker 1 to the strongest bin in view.
        ui.trace->peak_search_action->trigger();
        QCOMPARE(ui.trace->markers().bin(0), 100);
        // Zoomed to the right half, the strongest bin there.
        ui.PlotView->xAxis->setRange(0, 512);
        ui.trace->peak_search_action->trigger();
        QCOMPARE(ui.trace->markers().bin(0), 900);
        ui.trace->clear_markers_action->trigger();
        QCOMPARE(ui.trace->markers().count(), 0);
        // A new N takes the markers away.
        ui.trace->place_marker(0);
        press_ok(ui, s.fixture.program->options(), "2048", "600", "1000");
        QCOMPARE(ui.trace->markers().count(), 0);
    }

    // A new row repaints the trace panel from what lies under and over its
    // layer, composed once for its area: the screen must show what a repaint
    // of every layer shows.
    void row_paint_matches_full_repaint() {
        Started s;
        Ui_MainWindow& ui = *s.ui;
        WaterfallPlot* plot = ui.PlotView;
        ui.trace->max_hold_action->trigger();
        s.receive(peaked_row(1024, 300, 700));
        s.settle();
        for (int i = 1; i <= 3; ++i) {
            s.receive(peaked_row(1024, 300 + 40 * i, 700 - 30 * i));
            plot->flush_repaints();
        }
        QWidget& window = s.fixture.program->window();
        const auto shot = [&] {
            const QPoint at = plot->mapTo(&window, QPoint(0, 0));
            return window.screen()
                ->grabWindow(window.winId(), at.x(), at.y(), plot->width(), plot->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        const QImage rows = shot();
        // A fresh render, every layer and the image drawn anew.
        const QImage full = plot->render_to_image().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(rows.size(), plot->size() * plot->devicePixelRatio());
        QVERIFY(pixels_of(rows, TracePlottable::colour(TracePlottable::max_hold).rgb()) > 0);
        int differing = 0;
        for (int y = 0; y < rows.height(); ++y)
            for (int x = 0; x < rows.width(); ++x) differing += rows.pixel(x, y) != full.pixel(x, y);
        QCOMPARE(differing, 0);
    }

    void export_includes_the_trace() {
        Started s;
        Ui_MainWindow& ui = *s.ui;
        s.receive(std::vector<double>(1024, 0.5));
        s.settle();
        const QRgb newest = TracePlottable::colour(TracePlottable::newest).rgb();
        ui.ask_save_file_name = [](QString* filter) {
            *filter = QStringLiteral(".png");
            return QStringLiteral("page");
        };
        ui.menu_save->trigger();
        QImage with(QStringLiteral("page.png"));
        QVERIFY(!with.isNull());
        QVERIFY(pixels_of(with, newest) > 500);
        ui.menu_trace->trigger();
        ui.menu_save->trigger();
        QCOMPARE(pixels_of(QImage(QStringLiteral("page.png")), newest), 0);
    }

    void level_menu_fit_and_hold() {
        Started s(false);
        Ui_MainWindow& ui = *s.ui;
        WaterfallPlot* plot = ui.PlotView;
        LevelMenu* levels = ui.level_menu;
        QVERIFY(levels->hold_action->isCheckable() && !levels->hold_action->isChecked());
        const auto receive = [&](double low, double high) {
            std::vector<double> row(1024, low);
            row[900] = high;
            ui.waterfall.push_row(row);
            ui.redraw();
        };
        // By default a reception redraw colours over the data's range.
        receive(0.5, 2.0);
        QCOMPARE(plot->image_levels().upper, 2.0);
        // Hold: the bar's levels stay on the image through redraws.
        levels->hold_action->trigger();
        plot->set_colorbar_levels(1, 7);
        receive(-1.0, 3.0);
        receive(0.0, 4.0);
        QCOMPARE(plot->image_levels().lower, 1.0);
        QCOMPARE(plot->image_levels().upper, 7.0);
        // Off again: the next redraw follows the data once more.
        levels->hold_action->trigger();
        receive(0.25, 5.0);
        QCOMPARE(plot->image_levels().lower, -1.0);
        QCOMPARE(plot->image_levels().upper, 5.0);

        // Fit: the finite range of the cells in view, here columns 0 ... 511.
        ui.waterfall.push_row(std::vector<double>(1024, std::numeric_limits<double>::infinity()));
        plot->set_view_box(-512, 0, 0, 600);
        levels->fit_action->trigger();
        QCOMPARE(plot->colorbar_levels().lower, -1.0);
        QCOMPARE(plot->colorbar_levels().upper, 0.5);
        QCOMPARE(plot->image_levels().upper, 0.5);
        // Right-click on the colour bar opens this menu.
        right_click(plot, plot->colorbar_rect().center());
        QTRY_VERIFY(levels->menu()->isVisible());
        levels->menu()->close();
    }
};

QTEST_MAIN(TestSpectrumTrace)
#include "test_spectrum_trace.moc"
