// SPDX-License-Identifier: GPL-3.0-or-later
// How far behind real time the screen is: the whole program, built as main()
// builds it and shown, receives spectra of I/Q samples from the real demo
// server (its path on the command line, so that one build of this benchmark
// measures any server build). This program writes the samples into the
// server's standard input in real time, and each block of samples (one per
// server frame) carries two tones whose bins spell the block's number; the
// newest row on screen is read back to its block, so its age is the time
// since that block's samples began. Reports the age over time, the queues of
// the connection (as `ss` sees them) and the server's count of frames sent
// and skipped. Run under xvfb-run.
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "app/main_window.h"
#include "app/options_window.h"
#include "app/program.h"
#include "tests/support/user_home.h"

namespace {

// Tone bins: block b has a tone at bin +(8 + 2 (b mod 240)) and one at
// -(8 + 2 (b / 240 mod 240)): 57 600 blocks before the numbers come round.
constexpr int kDigits = 240;
int tone_bin(int digit) {
    return 8 + 2 * digit;
}

struct Options {
    QString server;
    int bins = 1024, period_ms = 1000, seconds = 120, report_s = 10;
    double fps = 10, sample_rate = 20480;
    bool newest = false;
};

// The samples of the server's input, cu8 (I, Q), written by the clock.
class SampleWriter {
  public:
    SampleWriter(QProcess& server, const Options& o)
        : server_(server),
          bins_(o.bins),
          rate_(o.sample_rate),
          block_(qint64(std::llround(o.sample_rate / o.fps))) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { write_due(); });
    }
    void start() {
        clock_.start();
        timer_.start(10);
    }
    // Milliseconds since the samples began, on the same clock.
    double now_ms() const { return double(clock_.nsecsElapsed()) / 1e6; }
    double block_ms() const { return 1000.0 * double(block_) / rate_; }

  private:
    void write_due() {
        const auto due = qint64(double(clock_.nsecsElapsed()) * 1e-9 * rate_);
        QByteArray bytes;
        bytes.reserve(int(2 * (due - written_)));
        for (; written_ < due; ++written_) {
            const qint64 b = written_ / block_;
            const double up = tone_bin(int(b % kDigits));
            const double down = tone_bin(int(b / kDigits % kDigits));
            const double t = 2 * std::numbers::pi * double(written_) / bins_;
            const double i = 127.5 + 40 * (std::cos(up * t) + std::cos(down * t));
            const double q = 127.5 + 40 * (std::sin(up * t) - std::sin(down * t));
            bytes.append(char(std::lround(i)));
            bytes.append(char(std::lround(q)));
        }
        server_.write(bytes);
    }

    QProcess& server_;
    int bins_;
    double rate_;
    qint64 block_;
    qint64 written_ = 0;
    QElapsedTimer clock_;
    QTimer timer_;
};

// The block whose samples made this centred row, or nothing.
std::optional<qint64> block_of(std::span<const double> row) {
    const int n = int(row.size());
    const auto peak = [&](int from, int to) {
        return int(std::max_element(row.begin() + from, row.begin() + to) - row.begin());
    };
    // Column c holds bin (c + n/2) mod n: +p at n/2 + p, -q at n/2 - q.
    const int last = tone_bin(kDigits - 1) + 2;
    const int up = peak(n / 2 + tone_bin(0) - 1, n / 2 + last) - n / 2;
    const int down = n / 2 - peak(n / 2 - last, n / 2 - tone_bin(0) + 2);
    if ((up - tone_bin(0)) % 2 || (down - tone_bin(0)) % 2) return std::nullopt;
    return qint64((down - tone_bin(0)) / 2) * kDigits + (up - tone_bin(0)) / 2;
}

// Recv-Q of the viewer's socket and Send-Q of the server's, in bytes.
std::pair<qint64, qint64> queues(int port) {
    QProcess ss;
    ss.start("ss", {"-tnH", "state", "established",
                    "( sport = :" + QString::number(port) +
                        " or dport = :" + QString::number(port) + " )"});
    if (!ss.waitForFinished(2000)) return {-1, -1};
    qint64 viewer_recv = -1, server_send = -1;
    const QString me = ":" + QString::number(port);
    for (const QString& line : QString::fromUtf8(ss.readAllStandardOutput()).split('\n')) {
        const QStringList f = line.simplified().split(' ');
        if (f.size() < 4) continue;
        if (f[2].endsWith(me)) server_send = f[1].toLongLong();
        if (f[3].endsWith(me)) viewer_recv = f[0].toLongLong();
    }
    return {viewer_recv, server_send};
}

int run(const Options& o) {
    QProcess server;
    QString output;
    QObject::connect(&server, &QProcess::readyReadStandardOutput,
                     [&] { output += QString::fromUtf8(server.readAllStandardOutput()); });
    server.start(o.server, {"--port", "0", "--bins", QString::number(o.bins), "--fps",
                            QString::number(o.fps), "--input", "-", "--format", "cu8",
                            "--sample-rate", QString::number(o.sample_rate)});
    static const QRegularExpression listening(QStringLiteral("Listening on [^:]+:(\\d+)"));
    QElapsedTimer wait;
    wait.start();
    while (!listening.match(output).hasMatch() && wait.elapsed() < 10000) QTest::qWait(20);
    const int port = listening.match(output).captured(1).toInt();
    if (port <= 0) {
        std::fprintf(stderr, "The server did not start: %s\n%s\n", qPrintable(o.server),
                     qPrintable(output));
        return 2;
    }

    Program program;
    Ui_MainWindow& ui = program.ui();
    program.window().resize(1000, 760);
    program.options().length_edit->setText(QString::number(o.bins));
    program.options().sampling_edit->setText(QString::number(o.period_ms));
    program.options_dialog().accept();
    if (o.newest) {
        auto* newest = program.window().findChild<QAction*>("menu_newest");
        if (!newest) {
            std::fprintf(stderr, "This viewer has no \"Newest frame only\"\n");
            return 2;
        }
        newest->trigger();
    }
    if (!QTest::qWaitForWindowExposed(&program.window())) return 2;

    SampleWriter writer(server, o);
    writer.start();
    QTest::qWait(500);
    ui.IP_edit->setText(QStringLiteral("127.0.0.1"));
    ui.socket_edit->setText(QString::number(port));
    QTest::mouseClick(ui.connect_button, Qt::LeftButton);
    const double connect_ms = writer.now_ms();

    // The newest row's age at each tick that showed one.
    struct Seen {
        double at_ms, age_ms;
        qint64 block;
    };
    std::vector<Seen> seen;
    int unidentified = 0;
    quint64 pushes = ui.waterfall.pushes();
    QObject::connect(&ui.timer_connect, &QTimer::timeout, [&] {
        if (ui.waterfall.pushes() == pushes) return;
        pushes = ui.waterfall.pushes();
        const auto block = block_of(ui.waterfall.row(0));
        if (!block) {
            ++unidentified;
            return;
        }
        const double now = writer.now_ms();
        seen.push_back({now, now - double(*block) * writer.block_ms(), *block});
    });

    std::printf("# viewer period %d ms, server %g frames/s, N %d, %s, %d s\n", o.period_ms, o.fps,
                o.bins, o.newest ? "newest frame only" : "one frame per tick", o.seconds);
    std::printf(
        "# t_s  newest_row_age_s  frames_behind  viewer_recv_q_frames  "
        "server_send_q_frames\n");
    for (int t = o.report_s; t <= o.seconds; t += o.report_s) {
        QTest::qWait(int(connect_ms + t * 1000.0 - writer.now_ms()));
        const auto [recv_q, send_q] = queues(port);
        const Seen last = seen.empty() ? Seen{0, NAN, 0} : seen.back();
        std::printf("%5d  %16.2f  %13.0f  %20.1f  %20.1f\n", t, last.age_ms / 1000.0,
                    std::floor(last.age_ms / writer.block_ms()), double(recv_q) / (o.bins + 1),
                    double(send_q) / (o.bins + 1));
        std::fflush(stdout);
    }
    QTest::mouseClick(ui.stop_button, Qt::LeftButton);
    static const QRegularExpression totals(QStringLiteral("frames sent (\\d+), skipped (\\d+)"));
    wait.restart();
    while (!totals.match(output).hasMatch() && wait.elapsed() < 5000) QTest::qWait(20);
    const auto m = totals.match(output);

    // After the first 10 s: the age the display settles at.
    double max_age = 0, sum = 0;
    int count = 0;
    for (const Seen& s : seen) {
        if (s.at_ms - connect_ms < 10000) continue;
        max_age = std::max(max_age, s.age_ms);
        sum += s.age_ms;
        ++count;
    }
    const double end_age = seen.empty() ? NAN : seen.back().age_ms;
    std::printf(
        "RESULT mode=%s period_ms=%d fps=%g seconds=%d rows=%zu unidentified=%d "
        "age_end_s=%.2f age_max_after_10s_s=%.2f age_mean_after_10s_s=%.2f "
        "age_max_periods=%.2f server_sent=%s server_skipped=%s\n",
        o.newest ? "newest" : "default", o.period_ms, o.fps, o.seconds, seen.size(), unidentified,
        end_age / 1000.0, max_age / 1000.0, count ? sum / count / 1000.0 : NAN,
        max_age / o.period_ms, m.hasMatch() ? qPrintable(m.captured(1)) : "?",
        m.hasMatch() ? qPrintable(m.captured(2)) : "?");
    server.closeWriteChannel();
    server.terminate();
    server.waitForFinished(3000);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The user's own remembered choices must not change what is measured.
    QTemporaryDir home;
    use_home(home.path());
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(
        "Measures how old the newest row on screen is, fed by the demo server from I/Q samples "
        "whose tones number their blocks.");
    cli.addHelpOption();
    const QCommandLineOption server("server", "The demo server program.", "path",
                                    LUMARIS_DEMO_SERVER);
    const QCommandLineOption period("period", "Sampling period of the viewer.", "ms", "1000");
    const QCommandLineOption fps("fps", "Frames per second of the server.", "rate", "10");
    const QCommandLineOption bins("bins", "Spectrum length N (at least 1024).", "n", "1024");
    const QCommandLineOption seconds("seconds", "Seconds after Connect.", "s", "120");
    const QCommandLineOption every("every", "Seconds between report lines.", "s", "10");
    const QCommandLineOption newest("newest", "Turn on \"Newest frame only\".");
    cli.addOptions({server, period, fps, bins, seconds, every, newest});
    cli.process(app);
    Options o;
    o.server = cli.value(server);
    o.period_ms = cli.value(period).toInt();
    o.fps = cli.value(fps).toDouble();
    o.bins = cli.value(bins).toInt();
    o.seconds = cli.value(seconds).toInt();
    o.report_s = std::max(1, cli.value(every).toInt());
    o.newest = cli.isSet(newest);
    // Two samples per bin per frame: the server takes N of every 2N samples.
    o.sample_rate = 2.0 * o.bins * o.fps;
    if (o.bins < 1024 || o.period_ms < 1 || !(o.fps > 0) || o.seconds < 1) {
        std::fprintf(stderr, "Bad options; see --help\n");
        return 2;
    }
    // A working directory without a settings file: the start values.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    return run(o);
}
