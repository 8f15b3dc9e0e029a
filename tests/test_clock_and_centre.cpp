// SPDX-License-Identifier: GPL-3.0-or-later
// The opt-in readings of the 2D page, driven through the real program: the
// time axis in clock time (UTC or local) and absolute frequency around a
// typed centre frequency, on the axes, the cursor readout and the marker
// table; remembered per user, and a start without them as specified.
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <cmath>
#include <vector>

#include "app/centre_dialog.h"
#include "app/user_choices.h"
#include "files/csv_waterfall.h"
#include "history/waterfall_buffer.h"
#include "program_fixture.h"
#include "views/trace/spectrum_trace.h"
#include "views/waterfall/waterfall_plot.h"

namespace {
// A zone of its own for "Local time" (+05:30, no summer time), so that local
// labels cannot pass for UTC ones. Set before anything reads the zone.
const bool zone_set = [] {
    qputenv("TZ", "Asia/Kolkata");
    return true;
}();

constexpr qint64 s = 1000;
constexpr qint64 min = 60 * s;
constexpr qint64 h = 60 * min;
// 2026-12-16 00:00:00 UTC.
constexpr qint64 midnight = 1797379200000;

struct Started {
    ProgramFixture fixture;
    Ui_MainWindow* ui = nullptr;
    WaterfallPlot* plot = nullptr;
    Started() {
        fixture.start();
        ui = &fixture.ui();
        plot = ui->PlotView;
        fixture.program->window().resize(1000, 760);
        fixture.program->window().show();
        if (!QTest::qWaitForWindowExposed(&fixture.program->window()))
            qFatal("the window is not shown");
        settle();
    }
    void settle() {
        QCoreApplication::processEvents();
        plot->replot();
        QCoreApplication::processEvents();
    }

    // Picks a menu entry as a user does: the menu bar, then the entry.
    void choose(QAction* action) {
        auto* bar = fixture.program->window().menuBar();
        auto* menu = fixture.find<QMenu>("menu");
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QTRY_VERIFY(!menu->isVisible());
        settle();
    }
    // "Centre frequency…": types the text and presses OK.
    void type_centre(const QString& text) {
        choose(ui->menu_centre);
        QTRY_VERIFY(ui->centre_dialog && ui->centre_dialog->isVisible());
        QLineEdit* edit = ui->centre_dialog->centre_edit;
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::mouseClick(ui->centre_dialog->buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        settle();
    }

    // Every row of the history, each with its time (no_time for none); the
    // image takes them at the redraw, as a reception tick gives them.
    void rows_with_times(const std::vector<qint64>& times) {
        std::vector<double> row(size_t(ui->waterfall.bins()), 1.0);
        for (int r = 0; r < int(times.size()); ++r) ui->waterfall.set_row(r, row, times[size_t(r)]);
        ui->redraw();
        settle();
    }
    // Rows newest first, `interval` apart, the newest at `newest`.
    static std::vector<qint64> back_from(qint64 newest, int count, qint64 interval) {
        std::vector<qint64> t;
        for (int r = 0; r < count; ++r) t.push_back(newest - r * interval);
        return t;
    }

    struct Tick {
        double y;
        QString label;
    };
    std::vector<Tick> time_ticks() const {
        std::vector<Tick> out;
        const auto ys = plot->yAxis->tickVector();
        const auto labels = plot->yAxis->tickVectorLabels();
        for (qsizetype i = 0; i < ys.size(); ++i) out.push_back({ys[i], labels[i]});
        return out;
    }

    // Crop and Reset through their fields and buttons.
    void crop(const QString& f1, const QString& f2, const QString& t1, const QString& t2) {
        const std::pair<QLineEdit*, QString> fields[] = {
            {ui->f1_edit, f1}, {ui->f2_edit, f2}, {ui->t1_edit, t1}, {ui->t2_edit, t2}};
        for (const auto& [edit, text] : fields) edit->setText(text);
        QTest::mouseClick(ui->crop_button, Qt::LeftButton);
        settle();
    }
    // A few rows and bins around (x, y) fill the view: the mouse then lands
    // in the cell meant, whatever the pixels' rounding.
    void zoom_around(double x, double y) {
        crop(QString::number((x - 4) * 18.75), QString::number((x + 4) * 18.75),
             QString::number(std::max(0.0, y - 4)), QString::number(y + 4));
    }
    void reset() {
        QTest::mouseClick(ui->reset_button, Qt::LeftButton);
        settle();
    }

    // The title the cursor readout writes for the mouse at view point (x, y),
    // and the point the mouse's pixel stands for.
    QString readout_at(double x, double y, QPointF* read = nullptr) {
        if (!ui->cursor_checkbox->isChecked())
            QTest::mouseClick(ui->cursor_checkbox, Qt::LeftButton, {},
                              QPoint(6, ui->cursor_checkbox->height() / 2));
        const QPoint at(int(std::lround(plot->xAxis->coordToPixel(x))),
                        int(std::lround(plot->yAxis->coordToPixel(y))));
        if (read) *read = {plot->xAxis->pixelToCoord(at.x()), plot->yAxis->pixelToCoord(at.y())};
        // From a corner first (a move to where the mouse already is would not
        // be delivered), and past the rate limiter's interval.
        QTest::mouseMove(plot, QPoint(2, 2));
        QTest::qWait(50);
        plot->set_title_text(QString());
        QTest::mouseMove(plot, at);
        // An empty title after the wait fails the comparison that follows.
        (void)QTest::qWaitFor([this] { return !plot->title_text().isEmpty(); }, 2000);
        return plot->title_text();
    }
    // The specified readout for the point the mouse stood on.
    static QString offset_readout(QPointF read, const QString& a) {
        return QStringLiteral(
                   "<span style='font-size: 12pt; color: white'> f = %1 kHz,<span style='color: "
                   "white'> t = %2 s,<span style='color: white'> A = %3 dB</span>")
            .arg(QString::number(read.x() * 18.75, 'f', 2), QString::number(read.y(), 'f', 2), a);
    }
};

QString specified_readout(const QString& f, const QString& t, const QString& a) {
    return QStringLiteral(
               "<span style='font-size: 12pt; color: white'> f = %1,<span style='color: "
               "white'> t = %2 s,<span style='color: white'> A = %3 dB</span>")
        .arg(f, t, a);
}

// Every clock tick lies between the two rows whose times bracket it, where
// its time falls between theirs (row r's time stands at y = r + 0.5).
void expect_placed(const std::vector<Started::Tick>& ticks, const std::vector<qint64>& times,
                   const QTimeZone& zone) {
    int clock_ticks = 0;
    for (const auto& t : ticks) {
        if (!t.label.contains(u':')) continue;
        ++clock_ticks;
        const QString bare = t.label.size() > 8 ? t.label.mid(11) : t.label;
        const QTime clock = QTime::fromString(bare, QStringLiteral("HH:mm:ss"));
        QVERIFY2(clock.isValid(), qPrintable(t.label));
        const int r = std::clamp(int(std::floor(t.y - 0.5)), 0, int(times.size()) - 2);
        const qint64 a = times[size_t(r)], b = times[size_t(r + 1)];
        // The label's day: the one of the rows around it.
        const QDate date = t.label.size() > 8
                               ? QDate::fromString(t.label.left(10), QStringLiteral("yyyy-MM-dd"))
                               : QDateTime::fromMSecsSinceEpoch(a, zone).date();
        const qint64 when = QDateTime(date, clock, zone).toMSecsSinceEpoch();
        QVERIFY2(std::min(a, b) <= when && when <= std::max(a, b), qPrintable(t.label));
        if (a != b) QVERIFY(std::fabs(t.y - (r + 0.5 + double(a - when) / double(a - b))) < 1e-6);
    }
    QVERIFY(clock_ticks > 0);
}
}  // namespace

class TestClockAndCentre : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QVERIFY(zone_set); }

    // With no per-user settings the program starts as specified; the
    // choices made come back at the next start, and turned off they are gone.
    void start_as_specified_and_choices_come_back() {
        auto st = std::make_unique<Started>();
        Ui_MainWindow* ui = st->ui;
        QVERIFY(!ui->menu_clock_axis->isChecked() && !ui->menu_local_time->isChecked());
        QVERIFY(!ui->menu_local_time->isEnabled());
        QCOMPARE(ui->centre_frequency_hz, 0.0);
        st->rows_with_times(Started::back_from(midnight, 600, s));
        QCOMPARE(st->plot->yAxis->label(), QStringLiteral("Time (s)"));
        QCOMPARE(st->plot->xAxis->label(), QStringLiteral("Frequency Offset (MHz)"));
        for (const auto& t : st->time_ticks())
            QVERIFY2(!t.label.contains(':'), qPrintable(t.label));
        st->zoom_around(0.2, 0.5);
        QPointF read;
        const QString plain = st->readout_at(0.2, 0.5, &read);
        QCOMPARE(plain, Started::offset_readout(read, "1.00"));
        st->reset();
        QVERIFY(!QFile::exists(ui->user_choices->file_name()));

        st->choose(ui->menu_clock_axis);
        QVERIFY(ui->menu_local_time->isEnabled());
        st->choose(ui->menu_local_time);
        st->type_centre(QStringLiteral("100 MHz"));
        QCOMPARE(ui->centre_frequency_hz, 100e6);
        QTest::mouseClick(ui->saveconf_button, Qt::LeftButton);
        QFile ini("SPECTRUM_PLOT.INI");
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray saved = ini.readAll();
        for (const char* word : {"clock", "Clock", "local_time", "Local", "entre", "100000000"})
            QVERIFY2(!saved.contains(word), saved.constData());

        st->fixture.program.reset();
        st->fixture.start();
        ui = &st->fixture.ui();
        st->ui = ui;
        st->plot = ui->PlotView;
        st->fixture.program->window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&st->fixture.program->window()));
        QVERIFY(ui->menu_clock_axis->isChecked() && ui->menu_local_time->isChecked());
        QVERIFY(ui->menu_local_time->isEnabled());
        QVERIFY(st->plot->clock_axis() && st->plot->local_time());
        QCOMPARE(ui->centre_frequency_hz, 100e6);
        st->rows_with_times(Started::back_from(midnight, 600, s));
        QCOMPARE(st->plot->yAxis->label(), QStringLiteral("Time (local)"));
        QCOMPARE(st->plot->xAxis->label(), QStringLiteral("Frequency (MHz)"));
        st->choose(ui->menu_centre);
        QTRY_VERIFY(ui->centre_dialog && ui->centre_dialog->isVisible());
        QCOMPARE(ui->centre_dialog->centre_edit->text(), QStringLiteral("100 MHz"));
        QTest::mouseClick(ui->centre_dialog->buttons->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);

        // Turned off (an empty centre is none), the next start is as specified.
        st->choose(ui->menu_local_time);
        st->choose(ui->menu_clock_axis);
        QVERIFY(!ui->menu_local_time->isEnabled());
        st->type_centre(QString());
        QCOMPARE(ui->centre_frequency_hz, 0.0);
        st->fixture.program.reset();
        st->fixture.start();
        ui = &st->fixture.ui();
        QVERIFY(!ui->menu_clock_axis->isChecked() && !ui->menu_local_time->isChecked());
        QVERIFY(!ui->menu_local_time->isEnabled());
        QCOMPARE(ui->centre_frequency_hz, 0.0);
        QVERIFY(!ui->PlotView->clock_axis());
        QCOMPARE(ui->PlotView->xAxis->label(), QStringLiteral("Frequency Offset (MHz)"));
    }

    // Rows taken across a midnight: round times where they fall among the
    // rows, the date on the lowest tick and on midnight; "Local time" moves
    // them to the local zone.
    void clock_axis_across_midnight() {
        Started st;
        const auto times = Started::back_from(midnight + 100 * s, 600, s);  // row 100: midnight
        st.rows_with_times(times);
        st.choose(st.ui->menu_clock_axis);
        QCOMPARE(st.plot->yAxis->label(), QStringLiteral("Time (UTC)"));
        const auto ticks = st.time_ticks();
        QVERIFY(ticks.size() >= 2);
        bool midnight_seen = false;
        for (const auto& t : ticks)
            if (t.label == QStringLiteral("2026-12-16 00:00:00")) {
                midnight_seen = true;
                QCOMPARE(t.y, 100.5);
            }
        QVERIFY(midnight_seen);
        QVERIFY2(ticks.back().label.startsWith(QStringLiteral("2026-12-15 23:")),
                 qPrintable(ticks.back().label));
        for (const auto& t : ticks) QVERIFY(t.y >= 0 && t.y <= 600);
        expect_placed(ticks, times, QTimeZone::utc());

        // The readout adds the row's time after the specified text.
        st.zoom_around(0.2, 100.5);
        QPointF read;
        const QString with_time = st.readout_at(0.2, 100.5, &read);
        QCOMPARE(with_time, Started::offset_readout(read, "1.00") +
                                "<span style='color: white'>, 2026-12-16 00:00:00.000 UTC</span>");

        // +05:30: midnight UTC is 05:30 there, and no day changes in view.
        st.reset();
        st.choose(st.ui->menu_local_time);
        QCOMPARE(st.plot->yAxis->label(), QStringLiteral("Time (local)"));
        const auto local = st.time_ticks();
        bool half_past_five = false;
        for (const auto& t : local) {
            QVERIFY2(!t.label.contains('-'), qPrintable(t.label));
            if (t.label == QStringLiteral("05:30:00")) half_past_five = t.y == 100.5;
        }
        QVERIFY(half_past_five);
        expect_placed(local, times, QTimeZone::systemTimeZone());
        st.zoom_around(0.2, 100.5);
        QVERIFY(st.readout_at(0.2, 100.5).endsWith(", 2026-12-16 05:30:00.000 local</span>"));

        // Off: seconds again, and "Local time" waits for the clock axis.
        st.choose(st.ui->menu_clock_axis);
        QVERIFY(!st.ui->menu_local_time->isEnabled());
        QCOMPARE(st.plot->yAxis->label(), QStringLiteral("Time (s)"));
        const QString plain = st.readout_at(0.2, 100.5, &read);
        QCOMPARE(plain, Started::offset_readout(read, "1.00"));
    }

    // The times are those of the rows as the picture shows them: rows pushed
    // since the last redraw move neither the ticks nor the readout's time.
    void clock_axis_follows_the_picture() {
        Started st;
        st.choose(st.ui->menu_clock_axis);
        st.rows_with_times(Started::back_from(midnight + 100 * s, 600, s));
        std::vector<QString> before;
        for (const auto& t : st.time_ticks()) before.push_back(t.label + QString::number(t.y));
        std::vector<double> row(1024, 2.0);
        st.ui->waterfall.push_row(row, midnight + 107 * s);  // not drawn yet
        st.ui->waterfall.push_row(row, midnight + 108 * s);
        st.settle();
        std::vector<QString> after;
        for (const auto& t : st.time_ticks()) after.push_back(t.label + QString::number(t.y));
        QCOMPARE(after, before);
        st.zoom_around(0.2, 100.5);
        QVERIFY(st.readout_at(0.2, 100.5).endsWith(", 2026-12-16 00:00:00.000 UTC</span>"));
        // The redraw takes them: midnight is two rows further down.
        st.ui->redraw();
        st.zoom_around(0.2, 102.5);
        QVERIFY(st.readout_at(0.2, 102.5).endsWith(", 2026-12-16 00:00:00.000 UTC</span>"));
    }

    // The time axis is repainted on its own with every row: its margin on
    // screen must be what a fresh render of the whole plot shows.
    void time_axis_margin_on_screen_matches_a_fresh_render() {
        Started st;
        st.choose(st.ui->menu_clock_axis);
        st.rows_with_times(Started::back_from(midnight + 100 * s, 600, s));
        std::vector<double> row(1024, 2.0);
        for (int k = 1; k <= 45; ++k) {
            // As the reception tick does it, each row painted before the next.
            st.ui->waterfall.push_row(row, midnight + (100 + k) * s);
            st.ui->redraw();
            st.plot->flush_repaints();
            QCoreApplication::processEvents();
        }
        QTest::qWait(50);
        QCoreApplication::processEvents();
        const QRect view = st.plot->view_rect()->rect();
        const QRect margin(0, 0, view.left() + 4, st.plot->height());
        QWidget& window = st.fixture.program->window();
        const QPoint at = st.plot->mapTo(&window, margin.topLeft());
        const QImage screen =
            window.screen()
                ->grabWindow(window.winId(), at.x(), at.y(), margin.width(), margin.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        const qreal dpr = st.plot->devicePixelRatioF();
        const QImage fresh = st.plot->render_to_image()
                                 .convertToFormat(QImage::Format_RGB32)
                                 .copy(QRect(margin.topLeft() * dpr, margin.size() * dpr));
        QCOMPARE(screen.size(), fresh.size());
        int differing = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                differing += (screen.pixel(x, y) ^ fresh.pixel(x, y)) & 0xffffff ? 1 : 0;
        if (differing) {
            screen.save(QDir::temp().filePath("lumaris-time-margin-screen.png"));
            fresh.save(QDir::temp().filePath("lumaris-time-margin-render.png"));
        }
        QCOMPARE(differing, 0);
    }

    // A clock stepped back an hour between rows 99 and 100: no crash, no
    // endless loop, the rows' order holds; each side gets its own times.
    void clock_stepped_backwards() {
        Started st;
        auto times = Started::back_from(midnight - 13 * h + 10 * min + 500, 100, s);       // 11:10
        const auto older = Started::back_from(midnight - 12 * h + 8 * min + 500, 500, s);  // 12:08
        times.insert(times.end(), older.begin(), older.end());
        st.rows_with_times(times);
        st.choose(st.ui->menu_clock_axis);
        const auto ticks = st.time_ticks();
        bool above = false, below = false;
        for (const auto& t : ticks) {
            if (t.y < 100) {
                QVERIFY2(t.label.startsWith(QStringLiteral("11:")), qPrintable(t.label));
                above = true;
            } else {
                QVERIFY2(t.label >= QStringLiteral("11:59:41"), qPrintable(t.label));
                below = true;
            }
        }
        QVERIFY(above && below);
        expect_placed(ticks, times, QTimeZone::utc());
        // Zoomed and panned over the step, the axis stays sound.
        st.plot->yAxis->setRange(95, 105);
        st.settle();
        for (const auto& t : st.time_ticks()) QVERIFY(t.y >= 95 && t.y <= 105);
        QCOMPARE(st.plot->yAxis->label(), QStringLiteral("Time (UTC)"));
    }

    // Loaded rows have no time: they keep the seconds labels, and a view of
    // only such rows reads as specified.
    void loaded_rows_keep_seconds() {
        Started st;
        st.choose(st.ui->menu_clock_axis);
        const QString path = QDir::current().filePath("loaded.csv");
        {
            ViewerParameters p;
            p.update_freq_scale();
            WaterfallBuffer loaded(600, 1024);
            std::vector<double> row(1024, 3.0);
            for (int r = 0; r < 600; ++r) loaded.set_row(r, row);
            QString error;
            QVERIFY2(write_csv(path, p, loaded, &error), qPrintable(error));
        }
        st.ui->ask_open_file_name = [path] { return path; };
        st.ui->menu_load->trigger();
        st.settle();
        QCOMPARE(st.plot->yAxis->label(), QStringLiteral("Time (s)"));
        for (const auto& t : st.time_ticks()) QVERIFY2(!t.label.contains(':'), qPrintable(t.label));

        // 120 rows received after the load, a second apart, as the tick does it.
        std::vector<double> row(1024, 1.0);
        for (int k = 119; k >= 0; --k) {
            st.ui->waterfall.push_row(row, midnight - k * s);
            st.ui->redraw();
        }
        st.settle();
        QCOMPARE(st.plot->yAxis->label(), QStringLiteral("Time (UTC)"));
        bool clock = false, seconds = false;
        for (const auto& t : st.time_ticks()) {
            if (t.y <= 120) {
                QVERIFY2(t.label.contains(':'), qPrintable(t.label));
                clock = true;
            } else {
                QVERIFY2(t.label.endsWith(QStringLiteral(" s")), qPrintable(t.label));
                seconds = true;
            }
        }
        QVERIFY(clock && seconds);
        // A crop to the loaded rows only: the specified axis.
        st.crop("-9600", "9600", "200", "600");
        QCOMPARE(st.plot->yAxis->label(), QStringLiteral("Time (s)"));
        for (const auto& t : st.time_ticks()) QVERIFY2(!t.label.contains(':'), qPrintable(t.label));
    }

    // Absolute frequency on the axis, the readout and the marker table.
    void centre_frequency_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("centre");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("decimals");  // enough that neighbouring bins differ
        QTest::addColumn<QString>("marker");
        // Bin 520 is 8 bins (150 kHz) above the centre.
        QTest::newRow("1 Hz") << "1 Hz" << 1.0 << "MHz" << 2 << "M1: 0.15 MHz, 9.00 dB";
        QTest::newRow("100 MHz") << "100 MHz" << 100e6 << "MHz" << 2 << "M1: 100.15 MHz, 9.00 dB";
        QTest::newRow("6 GHz") << "6 GHz" << 6e9 << "GHz" << 5 << "M1: 6.00015 GHz, 9.00 dB";
    }
    void centre_frequency() {
        QFETCH(QString, typed);
        QFETCH(double, centre);
        QFETCH(QString, unit);
        QFETCH(int, decimals);
        QFETCH(QString, marker);
        Started st;
        st.choose(st.ui->menu_trace);
        std::vector<double> row(1024, 0.5);
        row[520] = 9.0;
        st.ui->waterfall.push_row(row);
        st.ui->trace->row_pushed();
        st.ui->redraw();
        st.settle();
        QVERIFY(st.ui->trace->place_marker(8.5));
        QCOMPARE(st.ui->trace->marker_texts(), QStringList{"M1: 150.00 kHz, 9.00 dB"});

        st.type_centre(typed);
        QVERIFY(!st.ui->centre_dialog->isVisible());
        QCOMPARE(st.ui->centre_frequency_hz, centre);
        QCOMPARE(st.plot->xAxis->label(), QStringLiteral("Frequency (%1)").arg(unit));
        const double divisor = unit == "GHz" ? 1e9 : 1e6;
        // Every tick reads centre + offset at its place, in increasing order.
        const auto xs = st.plot->xAxis->tickVector();
        const auto labels = st.plot->xAxis->tickVectorLabels();
        QVERIFY(xs.size() >= 3);
        double last = -1e300;
        for (qsizetype i = 0; i < xs.size(); ++i) {
            bool number = false;
            const double shown = labels[i].toDouble(&number);
            QVERIFY2(number, qPrintable(labels[i]));
            QVERIFY2(std::fabs(shown * divisor - (centre + xs[i] * 18750.0)) < 1e-3 * divisor,
                     qPrintable(labels[i]));
            QVERIFY(shown > last);
            last = shown;
        }
        // The crop fields stay in kHz offsets.
        QCOMPARE(st.ui->f1_edit->text(), QStringLiteral("-9600"));

        st.zoom_around(1.0, 0.5);
        QPointF read;
        const QString title = st.readout_at(1.0, 0.5, &read);
        const QString f =
            QString::number((centre + read.x() * 18750.0) / divisor, 'f', decimals) + ' ' + unit;
        QCOMPARE(title, specified_readout(f, QString::number(read.y(), 'f', 2), "0.50"));
        QCOMPARE(st.ui->trace->marker_texts(), QStringList{marker});

        // An empty field: offsets again.
        st.reset();
        st.type_centre(QString());
        QCOMPARE(st.ui->centre_frequency_hz, 0.0);
        QCOMPARE(st.plot->xAxis->label(), QStringLiteral("Frequency Offset (MHz)"));
        QCOMPARE(st.ui->trace->marker_texts(), QStringList{"M1: 150.00 kHz, 9.00 dB"});
        QVERIFY(st.readout_at(1.0, 5.5).contains(" kHz,"));
    }

    // A text that is not a centre frequency keeps the dialog open, says why
    // and changes nothing.
    void centre_refused_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("why");
        QTest::newRow("letters") << "abc"
                                 << "is not a frequency";
        QTest::newRow("nan") << "nan"
                             << "is not a frequency";
        QTest::newRow("inf") << "inf"
                             << "is not a frequency";
        QTest::newRow("unknown unit") << "100 MHz2"
                                      << "is not a frequency";
        QTest::newRow("huge") << "1e400"
                              << "at most 1000 GHz";
        QTest::newRow("negative") << "-5 MHz"
                                  << "above 0 Hz";
    }
    void centre_refused() {
        QFETCH(QString, typed);
        QFETCH(QString, why);
        Started st;
        st.type_centre(QStringLiteral("433.92M"));
        QCOMPARE(st.ui->centre_frequency_hz, 433.92e6);
        st.type_centre(typed);
        CentreDialog* dialog = st.ui->centre_dialog;
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->message_label->isVisible());
        QVERIFY2(dialog->message_label->text().contains(why),
                 qPrintable(dialog->message_label->text()));
        QCOMPARE(st.ui->centre_frequency_hz, 433.92e6);
        QCOMPARE(st.plot->xAxis->label(), QStringLiteral("Frequency (MHz)"));
        // Typing again clears the refusal; Cancel keeps the centre.
        QTest::keyClick(dialog->centre_edit, Qt::Key_Backspace);
        QVERIFY(!dialog->message_label->isVisible());
        QTest::mouseClick(dialog->buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(st.ui->centre_frequency_hz, 433.92e6);
    }

    // An exported picture carries the centre taken in the dialog.
    void picture_carries_the_centre() {
        Started st;
        st.type_centre(QStringLiteral("7050 kHz"));
        const QString base = QDir::current().filePath("picture");
        st.ui->ask_save_file_name = [base](QString* filter) {
            *filter = QStringLiteral(".png");
            return base;
        };
        st.ui->menu_save->trigger();
        const QImage saved(base + ".png");
        QVERIFY(!saved.isNull());
        QCOMPARE(saved.text(QStringLiteral("Centre frequency")), QStringLiteral("7050000.0 Hz"));
    }
};

QTEST_MAIN(TestClockAndCentre)
#include "test_clock_and_centre.moc"
