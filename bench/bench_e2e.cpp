// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: the complete program, built as main() builds it and shown,
// receives the demo server's stream over loopback for a while. Reports rows
// taken per second against rows asked, the backlog the server saw at the end,
// CPU per row of the viewer (all threads), the X server and the whole
// machine, repaints per second and the event loop's lateness (a probe timer).
// With --startup it instead reports the time from process start to the shown
// window and the resident memory. Run under xvfb-run; bench/e2e_table.sh
// runs the table of docs/performance.md.
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "app/centre_dialog.h"
#include "app/main_window.h"
#include "app/options_window.h"
#include "app/program.h"
#include "bench/cpu_meter.h"
#include "common/wall_clock.h"
#include "sources/spectrum_decoder.h"
#include "tests/support/user_home.h"
#include "tools/demo_spectrum.h"
#include "views/surface/surface_view.h"
#include "views/trace/spectrum_trace.h"
#include "views/waterfall/waterfall_plot.h"

namespace {

struct Options {
    int bins = 1024, depth = 600, rline = 1, width = 1000, height = 760;
    double fps = 100, warmup_s = 3, seconds = 10;
    QString page = QStringLiteral("2d");
    QString server;
    QStringList setups;
    bool prefill = true;
};

// Named set-ups applied after the page is chosen, before the stream starts;
// a case passes them with --setup NAME. New views add theirs here.
using Setup = std::function<void(Program&)>;
const std::map<QString, Setup>& setups() {
    static const std::map<QString, Setup> table{
        {QStringLiteral("cursor"),
         [](Program& p) {
             QTest::mouseClick(p.ui().cursor_checkbox, Qt::LeftButton);
             QWidget* plot = p.ui().PlotView;
             QTest::mouseMove(plot, QPoint(plot->width() / 2, plot->height() / 2));
         }},
        // The 3D page shown once and left: the 2D page must not pay for it.
        {QStringLiteral("visit3d"),
         [](Program& p) {
             QTest::mouseClick(p.ui().dimension_radio3, Qt::LeftButton);
             QTest::qWait(1000);
             QTest::mouseClick(p.ui().dimension_radio2, Qt::LeftButton);
         }},
        // The 3D camera zoomed in by eight wheel notches over the middle of
        // the page, as a user looking at detail would: the costly frames.
        {QStringLiteral("zoom3d"),
         [](Program& p) {
             SurfaceView* view = p.ui().threeDWidget;
             QTest::qWait(500);  // the page shown, its first frame made
             const QPointF middle(view->width() / 2.0, view->height() / 2.0);
             for (int notch = 0; notch < 8; ++notch) {
                 QWheelEvent wheel(middle, view->mapToGlobal(middle), QPoint(), QPoint(0, 120),
                                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                 QApplication::sendEvent(view, &wheel);
             }
         }},
        {QStringLiteral("interpolation"),
         [](Program& p) { QTest::mouseClick(p.ui().interpolation_checkbox, Qt::LeftButton); }},
        {QStringLiteral("trace"), [](Program& p) { p.ui().menu_trace->trigger(); }},
        // The 2D time axis in clock time; with "centre", absolute frequencies too.
        {QStringLiteral("clock"), [](Program& p) { p.ui().menu_clock_axis->setChecked(true); }},
        {QStringLiteral("centre"),
         [](Program& p) {
             p.ui().menu_centre->trigger();
             p.ui().centre_dialog->centre_edit->setText(QStringLiteral("100 MHz"));
             p.ui().centre_dialog->accept();
         }},
        // "Record…" to a log in the working directory (one of its own each run).
        {QStringLiteral("record"),
         [](Program& p) {
             const QString path = QDir::current().filePath(
                 QStringLiteral("bench_e2e_%1.csv").arg(QCoreApplication::applicationPid()));
             p.ui().ask_record_file_name = [path] { return path; };
             p.ui().menu_record->trigger();
         }},
        // The trace with all its lines and four markers.
        {QStringLiteral("trace-all"),
         [](Program& p) {
             SpectrumTrace* t = p.ui().trace;
             p.ui().menu_trace->trigger();
             for (QAction* a : {t->max_hold_action, t->min_hold_action, t->average_action})
                 a->trigger();
             for (double x : {-300.0, -100.0, 100.0, 300.0}) t->place_marker(x);
         }},
    };
    return table;
}

// Counts events of one type arriving at one object.
class EventCounter : public QObject {
  public:
    EventCounter(QObject* target, QEvent::Type type) : type_(type) {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == type_) ++count;
        return false;
    }
    int count = 0;

  private:
    QEvent::Type type_;
};

// A timer that asks to be woken every few ms and records how late it is.
class LatenessProbe : public QObject {
  public:
    explicit LatenessProbe(int interval_ms) : interval_(interval_ms) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] {
            samples.push_back(double(clock_.nsecsElapsed() - due_ns_) / 1e6);
            arm();
        });
        clock_.start();
        arm();
    }
    std::vector<double> samples;

  private:
    void arm() {
        due_ns_ = clock_.nsecsElapsed() + qint64(interval_) * 1000000;
        timer_.start(interval_);
    }
    int interval_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 due_ns_ = 0;
};

double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void wait_until(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeout_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void run_for(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

int startup() {
    // The program's own clock: from process start to the first paint of the plot.
    Program program;
    EventCounter paints(program.ui().PlotView, QEvent::Paint);
    wait_until([&] { return paints.count > 0; }, 10000);
    const double shown = cpu_meter::since_process_start_ms();
    run_for(1.0);
    std::printf("RESULT startup_ms=%.1f rss_mb=%.1f peak_rss_mb=%.1f\n", shown,
                cpu_meter::resident_mb(), cpu_meter::peak_resident_mb());
    return 0;
}

// The demo server, its port and what it reports about our connection.
struct Server {
    QProcess process;
    QString output;
    int port = 0;
    bool start(const Options& o) {
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         [this] { output += QString::fromUtf8(process.readAllStandardOutput()); });
        process.start(o.server, {"--port", "0", "--bins", QString::number(o.bins), "--fps",
                                 QString::number(o.fps)});
        static const QRegularExpression listening(QStringLiteral("Listening on [^:]+:(\\d+)"));
        wait_until([&] { return listening.match(output).hasMatch(); }, 10000);
        port = listening.match(output).captured(1).toInt();
        return port > 0;
    }
    // Frames sent and skipped for our connection, once it has ended.
    bool totals(qint64& sent, qint64& skipped) {
        static const QRegularExpression done(QStringLiteral("frames sent (\\d+), skipped (\\d+)"));
        wait_until([&] { return done.match(output).hasMatch(); }, 10000);
        const auto m = done.match(output);
        sent = m.captured(1).toLongLong();
        skipped = m.captured(2).toLongLong();
        return m.hasMatch();
    }
    ~Server() {
        process.terminate();
        process.waitForFinished(3000);
    }
};

struct Sample {
    double t_ms, self, machine, xserver, server;
    quint64 pushes;
    int ticks, repaints, replots;
};

int stream(const Options& o) {
    Server server;
    if (!server.start(o)) {
        std::fprintf(stderr, "The demo server did not start: %s\n", qPrintable(o.server));
        return 2;
    }
    Program program;
    Ui_MainWindow& ui = program.ui();
    program.window().resize(o.width, o.height);
    // Parameters through the real options dialog, the cadence through its field.
    program.options().length_edit->setText(QString::number(o.bins));
    program.options().depth_edit->setText(QString::number(o.depth));
    program.options().sampling_edit->setText(
        QString::number(std::max(1L, std::lround(1000.0 / o.fps))));
    program.options_dialog().accept();
    ui.row_number_edit->setText(QString::number(o.rline));
    QTest::mouseClick(ui.row_number_button, Qt::LeftButton);
    if (o.prefill) {
        // A watched waterfall is full: start from a full history of the same kind of data.
        // Its rows were taken one period apart, up to now, as a stream gives them.
        DemoSpectrum spectrum(o.bins, o.fps, 7);
        std::vector<double> row(size_t(o.bins));
        const double period_ms = 1000.0 / o.fps;
        const std::int64_t now = wall_clock_ms();
        for (int r = 0; r < o.depth; ++r) {
            const auto& frame = spectrum.next_frame();
            decode_spectrum_frame(std::span(frame).subspan(1), row);
            ui.waterfall.push_row(row, now - std::llround((o.depth - r) * period_ms));
        }
        ui.redraw();
    }
    if (o.page == "3d") QTest::mouseClick(ui.dimension_radio3, Qt::LeftButton);
    for (const QString& name : o.setups) setups().at(name)(program);
    if (!QTest::qWaitForWindowExposed(&program.window())) return 2;

    // Repaints: paint events of the 2D plot, frames shown by the 3D view.
    EventCounter plot_paints(ui.PlotView, QEvent::Paint);
    const auto repaints = [&] {
        return o.page == "3d" ? int(ui.threeDWidget->frames_shown()) : plot_paints.count;
    };
    // Whole-plot redraws (layout, axes, every layer), as against layer repaints.
    int replots = 0;
    QObject::connect(ui.PlotView, &QCustomPlot::afterReplot, [&] { ++replots; });
    int ticks = 0;
    QObject::connect(&ui.timer_connect, &QTimer::timeout, [&] { ++ticks; });
    ui.IP_edit->setText(QStringLiteral("127.0.0.1"));
    ui.socket_edit->setText(QString::number(server.port));
    const quint64 pushes_before = ui.waterfall.pushes();
    QTest::mouseClick(ui.connect_button, Qt::LeftButton);
    wait_until([&] { return ui.server_connect; }, 10000);
    if (!ui.server_connect) return 2;

    const qint64 x_pid = cpu_meter::find_x_server(qEnvironmentVariable("DISPLAY"));
    const qint64 server_pid = server.process.processId();
    QElapsedTimer clock;
    clock.start();
    const auto sample = [&] {
        return Sample{double(clock.nsecsElapsed()) / 1e6,
                      cpu_meter::self_ms(),
                      cpu_meter::machine_ms(),
                      cpu_meter::process_ms(x_pid),
                      cpu_meter::process_ms(server_pid),
                      ui.waterfall.pushes(),
                      ticks,
                      repaints(),
                      replots};
    };
    run_for(o.warmup_s);
    LatenessProbe probe(7);
    const Sample a = sample();
    run_for(o.seconds);
    const Sample b = sample();
    QTest::mouseClick(ui.stop_button, Qt::LeftButton);

    qint64 sent = 0, skipped = 0;
    const bool have_totals = server.totals(sent, skipped);
    const double s = (b.t_ms - a.t_ms) / 1000.0;
    const double rows = double(b.pushes - a.pushes);
    const double per_row = rows > 0 ? 1.0 / rows : NAN;
    const qint64 taken = qint64(ui.waterfall.pushes() - pushes_before);
    std::printf(
        "RESULT page=%s bins=%d depth=%d fps=%g rline=%d window=%dx%d setup=%s rows_per_s=%.1f "
        "asked_per_s=%g ticks_per_s=%.1f backlog_end=%lld skipped=%lld viewer_ms_per_row=%.3f "
        "x_ms_per_row=%.3f server_ms_per_row=%.3f machine_ms_per_row=%.3f viewer_cores=%.3f "
        "repaints_per_s=%.1f replots_per_s=%.1f late_median_ms=%.2f late_max_ms=%.2f\n",
        qPrintable(o.page), o.bins, o.depth, o.fps, o.rline, o.width, o.height,
        o.setups.isEmpty() ? "-" : qPrintable(o.setups.join(',')), rows / s, o.fps,
        (b.ticks - a.ticks) / s, have_totals ? sent + skipped - taken : -1LL,
        have_totals ? skipped : -1LL, (b.self - a.self) * per_row,
        (b.xserver - a.xserver) * per_row, (b.server - a.server) * per_row,
        (b.machine - a.machine) * per_row, (b.self - a.self) / (b.t_ms - a.t_ms),
        (b.repaints - a.repaints) / s, (b.replots - a.replots) / s, median(probe.samples),
        probe.samples.empty() ? NAN
                              : *std::max_element(probe.samples.begin(), probe.samples.end()));
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The user's own remembered choices (newest frame only, the trace) must
    // not change what is measured.
    QTemporaryDir home;
    use_home(home.path());
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(
        "Runs the whole viewer against the demo server and reports its cost.");
    cli.addHelpOption();
    const QCommandLineOption bins("bins", "Spectrum length N.", "n", "1024");
    const QCommandLineOption depth("depth", "History depth D.", "d", "600");
    const QCommandLineOption fps(
        "fps", "Frames per second asked of the server; the period is 1000/fps ms.", "rate", "100");
    const QCommandLineOption rline("rline", "Number of drawn rows.", "n", "1");
    const QCommandLineOption page("page", "2d or 3d.", "page", "2d");
    const QCommandLineOption size("window", "Main window size.", "WxH", "1000x760");
    const QCommandLineOption warmup("warmup", "Seconds before measuring.", "s", "3");
    const QCommandLineOption seconds("seconds", "Seconds measured.", "s", "10");
    const QCommandLineOption server("server", "The demo server program.", "path",
                                    LUMARIS_DEMO_SERVER);
    const QCommandLineOption setup(
        "setup",
        "A named set-up (cursor, interpolation, visit3d, zoom3d, trace, trace-all, record, clock, "
        "centre); "
        "repeatable.",
        "name");
    const QCommandLineOption empty("empty", "Start from an empty history instead of a full one.");
    const QCommandLineOption start("startup",
                                   "Measure start-up to the shown window and memory instead.");
    cli.addOptions(
        {bins, depth, fps, rline, page, size, warmup, seconds, server, setup, empty, start});
    cli.process(app);
    if (cli.isSet(start)) return startup();

    Options o;
    o.bins = cli.value(bins).toInt();
    o.depth = cli.value(depth).toInt();
    o.fps = cli.value(fps).toDouble();
    o.rline = cli.value(rline).toInt();
    o.page = cli.value(page);
    const QStringList wh = cli.value(size).split('x');
    o.width = wh.value(0).toInt();
    o.height = wh.value(1).toInt();
    o.warmup_s = cli.value(warmup).toDouble();
    o.seconds = cli.value(seconds).toDouble();
    o.server = cli.value(server);
    o.setups = cli.values(setup);
    o.prefill = !cli.isSet(empty);
    for (const QString& name : o.setups)
        if (!setups().count(name)) {
            std::fprintf(stderr, "Unknown set-up: %s\n", qPrintable(name));
            return 2;
        }
    if (o.bins < 1 || o.depth < 1 || !(o.fps > 0) || o.rline < 1 ||
        (o.page != "2d" && o.page != "3d")) {
        std::fprintf(stderr, "Bad options; see --help\n");
        return 2;
    }
    return stream(o);
}
