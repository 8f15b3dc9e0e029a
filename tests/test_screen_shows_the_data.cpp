// SPDX-License-Identifier: GPL-3.0-or-later
// What the X server shows in the 2D data area must be, after any sequence of
// operations, what a fresh render of the plot shows: every cache (the view's
// colours, the screen copy of the image, the composed layers) is checked
// against the pixels on screen, not against itself. Run once at the display's
// own pixel ratio and once with QT_SCALE_FACTOR=2 (see CMakeLists.txt).
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <functional>
#include <vector>

#include "app/centre_dialog.h"
#include "common/viewer_parameters.h"
#include "files/csv_waterfall.h"
#include "history/waterfall_buffer.h"
#include "program_fixture.h"
#include "views/trace/spectrum_trace.h"
#include "views/waterfall/waterfall_plot.h"

namespace {
// A history in four quadrants: rows 0 ... D/2-1 hold a and b (left and right
// half), the older rows c and d. A picture squeezed, shifted or left over
// from another view shows at once.
QString write_quadrants(const QString& path, int bins, int depth, double a, double b, double c,
                        double d) {
    // The parameters and the buffer must describe the same bins and depth, since write_csv() takes
    // both.
    ViewerParameters p;
    p.waterfall_fbins = bins;
    p.waterfall_depth = depth;
    p.update_freq_scale();
    WaterfallBuffer h(depth, bins);
    std::vector<double> row(static_cast<size_t>(bins));
    for (int r = 0; r < depth; ++r) {
        // Row 0 is the newest. With a depth of 600, rows 0 to 299 take a and b, and rows 300 to
        // 599 take c and d.
        const bool newer = r < depth / 2;
        for (int col = 0; col < bins; ++col)
            row[size_t(col)] = col < bins / 2 ? (newer ? a : c) : (newer ? b : d);
        h.set_row(r, row);
    }
    QString error;
    // QVERIFY returns without a value, so it can't be used in a function that returns a QString.
    // Here and in Session a failed setup ends the whole program instead.
    if (!write_csv(path, p, h, &error))
        qFatal("cannot write %s: %s", qPrintable(path), qPrintable(error));
    return path;
}

// One running program with its window, driven through its widgets. The operations only act;
// compare() then waits for the painting and judges the result. A test makes its own Session, so no
// zoom, history or setting carries over from one data row to the next.
class Session {
  public:
    // The fixture must be started before ui and plot are taken from it, and the window must be
    // exposed before anything is compared, because the comparison reads the real screen.
    Session() {
        fixture.start();
        ui = &fixture.ui();
        plot = ui->PlotView;
        window().resize(1000, 760);
        window().show();
        if (!QTest::qWaitForWindowExposed(&window())) qFatal("the window is not shown");
        // Two histories of very different shape, 1024 x 600 and 16 x 12, so that loading one after
        // the other changes both dimensions. Each quadrant has its own level, which makes a wrong
        // half or a flipped picture visible.
        big = write_quadrants(QDir::current().filePath("big.csv"), 1024, 600, 0, 10, 25, 15);
        small = write_quadrants(QDir::current().filePath("small.csv"), 16, 12, 3, 21, 9, 14);
        settle();
    }
    QMainWindow& window() { return fixture.program->window(); }

    // --- operations, as a user does them
    void load(const QString& path) {
        // Answers the file question without a dialog that would wait for a user. The path is
        // captured by value, so the callback stays valid after load() has returned.
        ui->ask_open_file_name = [path] { return path; };
        ui->menu_load->trigger();
    }
    void rows(int count, quint32 seed) {
        QRandomGenerator random(seed);
        // The width is read on each call, since a load may have changed the number of bins.
        std::vector<double> row(size_t(ui->waterfall.bins()));
        for (int k = 0; k < count; ++k) {
            for (double& v : row) v = random.bounded(25.0);
            // As the reception tick does it, with a time: 37 s apart from
            // 23:59 on, so a walk soon has rows on both sides of a midnight.
            ui->waterfall.push_row(row, row_time);
            // Kept in the session, so times go on rising from one call to the next. From 23:59:00
            // the second row is at 23:59:37 and the third, at 00:00:14, is already past midnight.
            row_time += 37'000;
            ui->trace->row_pushed();
            ui->redraw();
        }
    }
    void crop(const QString& f1, const QString& f2, const QString& t1, const QString& t2) {
        const std::pair<QLineEdit*, QString> fields[] = {
            {ui->f1_edit, f1}, {ui->f2_edit, f2}, {ui->t1_edit, t1}, {ui->t2_edit, t2}};
        // All four fields are filled before the click, so the crop sees one complete set of
        // limits.
        for (const auto& [edit, text] : fields) edit->setText(text);
        QTest::mouseClick(ui->crop_button, Qt::LeftButton);
    }
    void reset() { QTest::mouseClick(ui->reset_button, Qt::LeftButton); }
    // Turns fractions of the data area into a point in plot coordinates: with left 60 and width
    // 800, 0.3 gives 300. The rectangle is read at the time of the call, so the point still falls
    // inside after a resize.
    QPoint in_view(double fx, double fy) const {
        const QRect v = plot->view_rect()->rect();
        return QPoint(v.left() + int(fx * v.width()), v.top() + int(fy * v.height()));
    }
    void wheel(QPoint at, int notches) {
        // Qt counts 120 units of angle for one notch, and a positive count means the wheel turns
        // away from the user.
        QWheelEvent e(at, plot->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot, &e);
    }
    void pan(QPoint from, QPoint to) {
        QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, from);
        // A stop halfway makes the drag arrive as two moves, so a pan is also tested from a
        // position already shifted by the first one.
        QTest::mouseMove(plot, (from + to) / 2);
        QTest::mouseMove(plot, to);
        QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, to);
    }
    void double_click(QPoint at) { QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, at); }
    void toggle(QCheckBox* box) {
        // The click goes to the indicator near the left edge. A check box reacts only over its
        // indicator and label, and the default click in the middle could miss both when the layout
        // makes the box wider.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    void page(bool two_d) {
        QRadioButton* radio = two_d ? ui->dimension_radio2 : ui->dimension_radio3;
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    }
    void colormap(int index) { ui->colormap_combobox->setCurrentIndex(index); }
    // "Centre frequency…", the text typed and OK pressed (empty: none).
    void centre(const QString& text) {
        ui->menu_centre->trigger();
        QLineEdit* edit = ui->centre_dialog->centre_edit;
        // Removes the text left from an earlier call. With an empty argument nothing is typed
        // after that, so OK is given an empty field.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        // A dialog still open means the text was refused. Stopping here keeps a later comparison
        // from passing on a centre that was never set.
        if (ui->centre_dialog->isVisible() || ui->PlotView->centre_frequency() < 0)
            qFatal("the centre \"%s\" was not taken", qPrintable(text));
    }
    void stream_then_stop(int ms) {
        ui->menu_test->trigger();  // shows the Test button
        QTest::mouseClick(ui->test_button, Qt::LeftButton);
        // Runs the event loop, so the source's timer can deliver rows. How many arrive depends on
        // the machine, which does no harm: the screen is compared with a render of whatever the
        // history then holds.
        QTest::qWait(ms);
        QTest::mouseClick(ui->stop_button, Qt::LeftButton);
    }

    // Lets every paint that is due happen.
    void settle() {
        // Several rounds, because handling one event or paint may schedule another. Each call
        // costs at least 100 ms, which sets much of the running time of these tests.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            plot->flush_repaints();
            QTest::qWait(25);
        }
    }

    // The data area as the X server holds it, against a fresh render of the
    // whole plot; empty when they agree, else a description of the difference.
    QString compare(const QString& step) {
        settle();
        // On the 3D page there is nothing to compare, and the empty result counts as agreement. A
        // sequence must come back to 2D for its steps to be checked.
        if (!plot->isVisible()) return {};
        const QRect view = plot->view_rect()->rect();
        // grabWindow() takes coordinates relative to the window, while the view rectangle is
        // relative to the plot.
        const QPoint at = plot->mapTo(&window(), view.topLeft());
        // Reads back the pixels already on display. Grabbing the widget would paint it again and
        // hide a stale picture.
        const QImage screen =
            window()
                .screen()
                ->grabWindow(window().winId(), at.x(), at.y(), view.width(), view.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        const qreal dpr = plot->devicePixelRatioF();
        const QImage fresh = plot->render_to_image().convertToFormat(QImage::Format_RGB32);
        // The render covers the whole plot in device pixels, so the logical rectangle is scaled
        // before cutting: at a ratio of 2, a view at (60, 20) of 800 x 500 becomes (120, 40) of
        // 1600 x 1000.
        const QRect device(view.topLeft() * dpr, view.size() * dpr);
        const QImage reference = fresh.copy(device);
        // Must come before the pixel loop, which walks both images by the screen's size and would
        // run past a smaller reference.
        if (screen.size() != reference.size())
            return QStringLiteral("%1: screen %2x%3, render %4x%5")
                .arg(step)
                .arg(screen.width())
                .arg(screen.height())
                .arg(reference.width())
                .arg(reference.height());
        int differing = 0;
        for (int y = 0; y < screen.height(); ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
            const auto* r = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
            // The mask drops the top byte, which carries no colour in RGB32. There is no
            // tolerance: a difference of one bit in one channel counts the pixel as differing.
            for (int x = 0; x < screen.width(); ++x) differing += (s[x] ^ r[x]) & 0xffffff ? 1 : 0;
        }
        if (differing == 0) return {};
        // Kept for a look when it fails.
        const QString base = QDir::temp().filePath(
            QStringLiteral("lumaris-screen-%1")
                .arg(QString(step).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")),
                                           "-")));
        // Both pictures share a name made from the step, with each run of other characters turned
        // into a hyphen: "load, crop" gives lumaris-screen-load-crop-screen.png and -render.png.
        screen.save(base + "-screen.png");
        reference.save(base + "-render.png");
        return QStringLiteral("%1: %2 of %3 pixels differ (%4-*.png)")
            .arg(step)
            .arg(differing)
            .arg(screen.width() * screen.height())
            .arg(base);
    }

    // Owns the program that ui and plot point into, so those pointers are good only as long as
    // this member lives.
    ProgramFixture fixture;
    Ui_MainWindow* ui = nullptr;
    WaterfallPlot* plot = nullptr;
    QString big, small;
    qint64 row_time = 1797379140000;  // 2026-12-15 23:59:00 UTC
};

using Step = std::function<void(Session&)>;
// A step with the words that stand for it in a failure message and in the names of the saved
// pictures.
struct Named {
    const char* name;
    Step step;
};
}  // namespace

// Lets the list of steps travel through the test table. It has to stand outside the namespace,
// after Named is complete and before the first use in addColumn.
Q_DECLARE_METATYPE(QList<Named>)

class TestScreenShowsTheData : public QObject {
    Q_OBJECT
  private slots:
    // Short sequences that left the wrong picture under the axes.
    void sequences_data() {
        QTest::addColumn<QList<Named>>("steps");
        const Named load_big{"load", [](Session& s) { s.load(s.big); }};
        const Named load_small{"load another size", [](Session& s) { s.load(s.small); }};
        const Named crop{"crop", [](Session& s) { s.crop("-4800", "4800", "0", "300"); }};
        const Named reset{"reset", [](Session& s) { s.reset(); }};
        // The point lies off the centre in both directions, so a zoom about the wrong point shifts
        // the picture visibly.
        const Named wheel{"wheel", [](Session& s) { s.wheel(s.in_view(0.3, 0.6), 1); }};
        // The drag differs in length and direction between the axes, so mixing them up can't go
        // unnoticed.
        const Named pan{"pan", [](Session& s) { s.pan(s.in_view(0.5, 0.5), s.in_view(0.7, 0.4)); }};
        const Named dclick{"double-click", [](Session& s) { s.double_click(s.in_view(0.5, 0.5)); }};
        const Named to_3d{"3D", [](Session& s) { s.page(false); }};
        const Named to_2d{"2D", [](Session& s) { s.page(true); }};
        const Named smooth{"interpolation",
                           [](Session& s) { s.toggle(s.ui->interpolation_checkbox); }};
        const Named test_button{"Test button shown",
                                [](Session& s) { s.ui->menu_test->trigger(); }};
        const Named resize{"resize", [](Session& s) { s.window().resize(1100, 700); }};
        const Named stream{"stream, Stop", [](Session& s) { s.stream_then_stop(300); }};
        // Three rows are just enough to cross midnight, which the clock axis sequence below makes
        // use of.
        const Named rows{"rows", [](Session& s) { s.rows(3, 7); }};
        const Named clock{"clock axis", [](Session& s) { s.ui->menu_clock_axis->trigger(); }};
        const Named local{"local time", [](Session& s) { s.ui->menu_local_time->trigger(); }};
        const Named centre{"centre", [](Session& s) { s.centre("2.4 GHz"); }};

        QTest::newRow("load, crop") << QList<Named>{load_big, crop};
        QTest::newRow("streamed rows, Stop, crop") << QList<Named>{stream, crop};
        QTest::newRow("load, 3D, 2D, crop") << QList<Named>{load_big, to_3d, to_2d, crop};
        QTest::newRow("load, wheel") << QList<Named>{load_big, wheel};
        QTest::newRow("zoom, double-click") << QList<Named>{load_big, wheel, wheel, dclick};
        QTest::newRow("crop, reset") << QList<Named>{load_big, crop, reset, crop, reset};
        QTest::newRow("rows, pan") << QList<Named>{rows, wheel, pan, rows, pan};
        QTest::newRow("resize, Test button") << QList<Named>{load_big, resize, test_button};
        QTest::newRow("interpolated: load, crop, reset")
            << QList<Named>{smooth, load_big, crop, reset};
        QTest::newRow("interpolated: wheel, pan, double-click")
            << QList<Named>{load_big, smooth, wheel, pan, dclick};
        // Going from 1024 x 600 to 16 x 12 with smoothing on checks that no smoothed image of the
        // old size stays in use; the rows that follow are then pushed at the new width of 16.
        QTest::newRow("interpolated: another size, Test button")
            << QList<Named>{smooth, load_big, load_small, test_button, rows};
        QTest::newRow("interpolated: 3D, 2D") << QList<Named>{smooth, load_big, to_3d, to_2d};
        QTest::newRow("clock axis over loaded and new rows, centre, crop")
            << QList<Named>{load_big, clock, rows, local, centre, rows, crop, reset, wheel};
    }
    // The screen is compared after every step, not just at the end, so a fault is reported with
    // the shortest sequence that shows it and can't be covered up by a later repaint.
    void sequences() {
        QFETCH(QList<Named>, steps);
        Session s;
        QString trail;
        for (const Named& n : steps) {
            n.step(s);
            // Extended before the comparison, so the message includes the step that has just
            // failed.
            trail += (trail.isEmpty() ? "" : ", ") + QString::fromLatin1(n.name);
            const QString fault = s.compare(trail);
            if (!fault.isEmpty()) QFAIL(qPrintable(fault));
        }
    }

    // A seeded walk over every operation that changes what the data area shows.
    void random_walk_data() {
        QTest::addColumn<quint32>("seed");
        // The literal is unsigned to match the quint32 column; Qt Test stops on a value of another
        // type.
        QTest::newRow("seed 1") << 1u;
        QTest::newRow("seed 2") << 2u;
        QTest::newRow("seed 3") << 3u;
    }
    void random_walk() {
        QFETCH(quint32, seed);
        Session s;
        // One generator chooses both the operations and their arguments. The lambdas below hold it
        // by reference, so it must outlive the list.
        QRandomGenerator random(seed);
        // Gives 0.1 up to just under 0.9, which keeps the mouse away from the edges of the data
        // area.
        const auto fraction = [&] { return 0.1 + 0.8 * random.generateDouble(); };
        const std::vector<std::pair<QString, Step>> operations = {
            {"load", [](Session& s) { s.load(s.big); }},
            {"load another size", [](Session& s) { s.load(s.small); }},
            {"rows", [&](Session& s) { s.rows(1 + int(random.bounded(4)), random.generate()); }},
            {"crop",
             [&](Session& s) {
                 // With a positive offset f, f1 lies between -f and 0 and f2 between 1 and f + 1,
                 // so the two can't meet or cross.
                 const double f = s.ui->freq_offset;
                 const double f1 = -f * random.generateDouble();
                 const double f2 = f * random.generateDouble() + 1;
                 // The time span of the history in seconds: 600 rows at 1000 ms make 600.
                 const double t2 = s.ui->waterfall_depth * s.ui->sampling_period / 1000.0;
                 // The start falls in the first half, and the end takes 20 to 100 percent of what
                 // remains. With 600 s and a start at 150, the end lies between 240 and 600, so
                 // the range is never empty.
                 const double t1 = t2 * 0.5 * random.generateDouble();
                 s.crop(QString::number(f1), QString::number(f2), QString::number(t1),
                        QString::number(t1 + (t2 - t1) * (0.2 + 0.8 * random.generateDouble())));
             }},
            {"reset", [](Session& s) { s.reset(); }},
            {"wheel",
             [&](Session& s) {
                 s.wheel(s.in_view(fraction(), fraction()), random.bounded(2) ? 1 : -1);
             }},
            {"pan",
             [&](Session& s) {
                 s.pan(s.in_view(fraction(), fraction()), s.in_view(fraction(), fraction()));
             }},
            {"double-click",
             [&](Session& s) { s.double_click(s.in_view(fraction(), fraction())); }},
            {"interpolation", [](Session& s) { s.toggle(s.ui->interpolation_checkbox); }},
            {"cursor",
             [&](Session& s) {
                 // The box is toggled first and the mouse moved after it, so a cursor just
                 // switched on is drawn at a new place, and one just switched off must leave
                 // nothing behind.
                 s.toggle(s.ui->cursor_checkbox);
                 QTest::mouseMove(s.plot, s.in_view(fraction(), fraction()));
             }},
            {"trace", [](Session& s) { s.ui->menu_trace->trigger(); }},
            {"colour map",
             [&](Session& s) {
                 s.colormap(int(random.bounded(s.ui->colormap_combobox->count())));
             }},
            {"3D and back",
             [](Session& s) {
                 s.page(false);
                 // Lets the 3D page really appear before going back. Without it both clicks could
                 // be over before any paint, and the return to a hidden plot would go untested.
                 s.settle();
                 // Returning within the same operation keeps the plot visible at the next
                 // comparison, which would otherwise pass without looking.
                 s.page(true);
             }},
            {"resize",
             [&](Session& s) {
                 // Widths from 900 to 1199 and heights from 650 to 849.
                 s.window().resize(900 + int(random.bounded(300)), 650 + int(random.bounded(200)));
             }},
            {"Test button", [](Session& s) { s.ui->menu_test->trigger(); }},
            {"clock axis", [](Session& s) { s.ui->menu_clock_axis->trigger(); }},
            {"local time",
             [](Session& s) {
                 // Only while the clock axis is on, as in the menu.
                 if (s.ui->menu_local_time->isEnabled()) s.ui->menu_local_time->trigger();
             }},
            {"centre frequency",
             [&](Session& s) {
                 // The empty text takes the centre away again, so the walk goes both ways between
                 // offsets and real frequencies. The bound of 5 below must match the number of
                 // texts.
                 const QString texts[] = {"100 MHz", "2.4 GHz", "1 Hz", "433.92M", ""};
                 s.centre(texts[random.bounded(5)]);
             }},
        };
        QString trail;
        for (int k = 0; k < 40; ++k) {
            // Each operation is equally likely and may follow itself, so toggles can be undone at
            // once and a load can repeat the same file.
            const auto& [name, step] = operations[random.bounded(quint32(operations.size()))];
            step(s);
            trail += (trail.isEmpty() ? "" : ", ") + name;
            // Only the seed and step number are passed on, because compare() builds file names
            // from this text. The full trail of up to 40 names is added to the message alone.
            const QString fault = s.compare(QStringLiteral("seed %1, step %2").arg(seed).arg(k));
            if (!fault.isEmpty()) QFAIL(qPrintable(fault + "\nafter: " + trail));
        }
    }
};

// Creates the QApplication that the widgets need, and the display it connects to must be one whose
// pixels can be read back.
QTEST_MAIN(TestScreenShowsTheData)
#include "test_screen_shows_the_data.moc"
