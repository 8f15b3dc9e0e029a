// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, its window shown, against servers that misbehave: a
// loopback server on its own thread sends self-identifying frames, every
// pushed row is read back and checked (one whole frame, in stream order), and
// a precise timer measures how late the event loop ever gets.
#include <arpa/inet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/options_window.h"
#include "app/status_line.h"
#include "program_fixture.h"
#include "sources/spectrum_decoder.h"
#include "support/lateness_probe.h"
#include "support/loopback_server.h"
#include "support/row_recorder.h"
#include "support/sanitizer.h"
#include "support/sequence_frames.h"

namespace {
// The longest the event loop may be held, in milliseconds.
constexpr double max_lateness_ms = 50 * kSanitizerTimeScale;

using Peer = LoopbackServer::Peer;

// Bytes that are never a sync byte.
QByteArray garbage(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes) {
        b = char(QRandomGenerator::global()->bounded(256));
        if (b == char(FRAME_SYNC)) b = 0;
    }
    return bytes;
}

// Waits (on the server's thread) until the program has pushed `rows` rows.
bool wait_rows(const RowRecorder& recorder, int rows, const Peer& peer) {
    for (int waited = 0; waited < 20000 && !peer.stopping(); waited += 2) {
        if (recorder.rows >= rows) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Moves this thread into a network namespace of its own in which packets to
// 10.77.0.0/24 are routed into the loopback device and dropped there (no
// address answers and nothing forwards them): a connection attempt gets no
// reply at all. Needs CAP_SYS_ADMIN; returns why not otherwise.
QString enter_blackhole_namespace() {
    if (::unshare(CLONE_NEWNET) != 0)
        return QStringLiteral("cannot make a network namespace: %1").arg(std::strerror(errno));
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::strcpy(ifr.ifr_name, "lo");
    bool ok = ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags = short(ifr.ifr_flags | IFF_UP);
    ok = ok && ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    rtentry route{};
    auto* dst = reinterpret_cast<sockaddr_in*>(&route.rt_dst);
    auto* mask = reinterpret_cast<sockaddr_in*>(&route.rt_genmask);
    dst->sin_family = mask->sin_family = AF_INET;
    ::inet_pton(AF_INET, "10.77.0.0", &dst->sin_addr);
    ::inet_pton(AF_INET, "255.255.255.0", &mask->sin_addr);
    route.rt_flags = RTF_UP;
    char device[] = "lo";
    route.rt_dev = device;
    ok = ok && ::ioctl(s, SIOCADDRT, &route) == 0;
    const QString why = ok ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    ::close(s);
    return why;
}
}  // namespace

class TestHostileServers : public QObject {
    Q_OBJECT
  private:
    // The program with its window shown, a probe and a recorder of pushed rows.
    struct Viewer {
        ProgramFixture f;
        std::unique_ptr<LatenessProbe> probe;
        std::unique_ptr<RowRecorder> recorder;

        explicit Viewer(int bins = 1024, int depth = 600, int period_ms = 10) {
            f.start();
            QVERIFY(QTest::qWaitForWindowExposed(&f.program->window()));
            // New parameters through the options dialog, as a user sets them.
            f.ui().menu_options->trigger();
            Ui_Options_window& o = f.program->options();
            o.length_edit->setText(QString::number(bins));
            o.depth_edit->setText(QString::number(depth));
            o.sampling_edit->setText(QString::number(period_ms));
            QTest::mouseClick(o.options_buttonbox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            QCOMPARE(f.ui().waterfall_fbins, bins);
            QCOMPARE(f.ui().waterfall_depth, depth);
            recorder = std::make_unique<RowRecorder>(f.ui());
            probe = std::make_unique<LatenessProbe>();
        }
        Ui_MainWindow& ui() { return f.ui(); }
        QString label() { return f.find<QLabel>("connect_label")->text(); }
        void click(const char* button) {
            QTest::mouseClick(f.find<QPushButton>(button), Qt::LeftButton);
        }
        void connect_to(const QString& host, const QString& port) {
            f.find<QLineEdit>("IP_edit")->setText(host);
            f.find<QLineEdit>("socket_edit")->setText(port);
            click("connect_button");
        }
        // Stopped: no timer, no socket, both buttons enabled, the label says so.
        void verify_stopped() {
            QVERIFY(!ui().timer_connect.isActive());
            QVERIFY(!ui().timer_test.isActive());
            QVERIFY(!ui().server_connect);
            QVERIFY(!ui().spec_client.is_open());
            QCOMPARE(label(), QStringLiteral("Disconnected"));
            QVERIFY(f.find<QPushButton>("connect_button")->isEnabled());
            QVERIFY(f.find<QPushButton>("test_button")->isEnabled());
            // The abandoned socket object is gone once deferred deletions ran.
            QTRY_VERIFY(ui().spec_client.findChildren<QTcpSocket*>().isEmpty());
        }
        void verify_rows_and_lateness() {
            QVERIFY2(recorder->faults.isEmpty(), qPrintable(recorder->describe()));
            qInfo("worst event-loop lateness %.1f ms (%.1f ms with waits for a CPU), %d ticks",
                  probe->worst_ms(), probe->worst_wall_ms(), probe->ticks());
            QVERIFY2(probe->worst_ms() <= max_lateness_ms,
                     qPrintable(QStringLiteral("event loop late by %1 ms").arg(probe->worst_ms())));
        }
    };

  private slots:
    void streams_data() {
        QTest::addColumn<int>("bins");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("leading_garbage");  // bytes before the first frame
        QTest::addColumn<int>("garbage_between");  // up to this many bytes between frames
        QTest::addColumn<int>("piece");            // bytes per send, 0: whole frames
        QTest::addColumn<int>("pause_us");         // between sends
        QTest::newRow("leading garbage") << 1024 << 600 << 40 << 300000 << 500 << 0 << 0;
        QTest::newRow("runs of 127 in the data") << 4096 << 100 << 40 << 0 << 0 << 0 << 0;
        QTest::newRow("N 65536") << 65536 << 64 << 30 << 1000 << 0 << 0 << 0;
        QTest::newRow("one byte every 2 ms") << 256 << 600 << 3 << 20 << 0 << 1 << 2000;
        QTest::newRow("pieces of 7 bytes") << 1024 << 600 << 10 << 0 << 3 << 7 << 100;
    }
    void streams() {
        QFETCH(int, bins);
        QFETCH(int, depth);
        QFETCH(int, frames);
        QFETCH(int, leading_garbage);
        QFETCH(int, garbage_between);
        QFETCH(int, piece);
        QFETCH(int, pause_us);
        Viewer v(bins, depth);
        if (QTest::currentTestFailed()) return;
        LoopbackServer server;
        QVERIFY(server.listen());
        QByteArray stream = garbage(leading_garbage);
        for (int k = 0; k < frames; ++k) {
            stream += sequence_frames::frame(std::uint32_t(k), bins);
            if (garbage_between)
                stream += garbage(QRandomGenerator::global()->bounded(garbage_between + 1));
        }
        server.serve_one([&](Peer& peer) {
            if (piece == 0) {
                peer.send(stream);
            } else {
                for (qsizetype at = 0; at < stream.size() && !peer.stopping(); at += piece) {
                    peer.send(stream.mid(at, piece));
                    std::this_thread::sleep_for(std::chrono::microseconds(pause_us));
                }
            }
            peer.wait_closed_by_client(60000);
        });
        v.connect_to("127.0.0.1", server.port_text());
        // The first row after new parameters is drawn into a view of the new
        // size, made once, at a cost that grows with D x N: that belongs to the
        // parameter change and is reported apart.
        QTRY_VERIFY_WITH_TIMEOUT(v.recorder->rows >= 1, 30000);
        qInfo("up to the first row: worst event-loop lateness %.1f ms", v.probe->worst_ms());
        v.probe->restart();
        QTRY_COMPARE_WITH_TIMEOUT(v.recorder->rows.load(), frames, 30000);
        QCOMPARE(v.label(), QStringLiteral("Connected"));
        QVERIFY2(v.recorder->frames_are(0, frames), qPrintable(v.recorder->describe()));
        v.verify_rows_and_lateness();
        v.click("stop_button");
        v.verify_stopped();
    }

    // The server goes away after three whole frames and half of a fourth, by
    // closing or by resetting the connection: the three rows are there, the
    // half frame is not, and the program is stopped and says so.
    void server_goes_away_data() {
        QTest::addColumn<bool>("reset");
        QTest::newRow("closes mid-frame") << false;
        QTest::newRow("resets mid-frame (RST)") << true;
    }
    void server_goes_away() {
        QFETCH(bool, reset);
        Viewer v;
        if (QTest::currentTestFailed()) return;
        LoopbackServer server;
        QVERIFY(server.listen());
        server.serve_one([&](Peer& peer) {
            for (int k = 0; k < 3; ++k) {
                peer.send(sequence_frames::frame(std::uint32_t(k), 1024));
                wait_rows(*v.recorder, k + 1, peer);
            }
            peer.send(sequence_frames::frame(3, 1024).left(500));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (reset) peer.reset();
        });
        v.connect_to("127.0.0.1", server.port_text());
        QTRY_VERIFY_WITH_TIMEOUT(server.script_done(), 30000);
        QTRY_VERIFY(!v.ui().server_connect);
        QVERIFY2(v.recorder->frames_are(0, 3), qPrintable(v.recorder->describe()));
        v.verify_stopped();
        // The reason is kept for the label's tooltip.
        QVERIFY(!v.f.find<QLabel>("connect_label")->toolTip().isEmpty());
        QTest::qWait(100);
        QCOMPARE(v.recorder->frames().size(), size_t(3));
        v.verify_rows_and_lateness();
    }

    // The server stops, then starts again on the same port: a new Connect
    // works and its rows follow the earlier ones.
    void server_restarts_on_the_same_port() {
        Viewer v;
        if (QTest::currentTestFailed()) return;
        LoopbackServer server;
        QVERIFY(server.listen());
        const std::uint16_t port = server.port();
        const auto send_frames = [&v](std::uint32_t first, Peer& peer) {
            for (std::uint32_t k = first; k < first + 3; ++k) {
                peer.send(sequence_frames::frame(k, 1024));
                wait_rows(*v.recorder, int(k) + 1, peer);
            }
        };
        server.serve_one([&](Peer& peer) { send_frames(0, peer); });
        v.connect_to("127.0.0.1", server.port_text());
        QTRY_VERIFY_WITH_TIMEOUT(server.script_done(), 30000);
        QTRY_COMPARE(v.label(), QStringLiteral("Disconnected"));
        server.shut_down();

        LoopbackServer again;
        QVERIFY(again.listen("127.0.0.1", port));
        again.serve_one([&](Peer& peer) {
            send_frames(3, peer);
            peer.wait_closed_by_client(30000);
        });
        v.click("connect_button");
        QTRY_COMPARE_WITH_TIMEOUT(v.recorder->rows.load(), 6, 30000);
        QCOMPARE(v.label(), QStringLiteral("Connected"));
        QVERIFY2(v.recorder->frames_are(0, 6), qPrintable(v.recorder->describe()));
        v.click("stop_button");
        v.verify_stopped();
        v.verify_rows_and_lateness();
    }

    // With "Reconnect automatically" the viewer tries again by itself, with
    // growing waits, while the server is away, and goes on from where the
    // stream was when it is back; the status line shows the attempts.
    void reconnects_when_the_server_restarts() {
        Viewer v;
        if (QTest::currentTestFailed()) return;
        QStringList texts;
        QObject::connect(v.ui().status_line, &StatusLine::shown,
                         [&texts](const QString& t) { texts << t; });
        v.ui().menu_reconnect->trigger();
        auto server = std::make_unique<LoopbackServer>();
        QVERIFY(server->listen());
        const std::uint16_t port = server->port();
        const auto send_frames = [&v](std::uint32_t first, Peer& peer) {
            for (std::uint32_t k = first; k < first + 3; ++k) {
                peer.send(sequence_frames::frame(k, 1024));
                wait_rows(*v.recorder, int(k) + 1, peer);
            }
        };
        server->serve_one([&](Peer& peer) { send_frames(0, peer); });
        v.connect_to("127.0.0.1", server->port_text());
        QTRY_VERIFY_WITH_TIMEOUT(server->script_done(), 30000);
        server.reset();  // away: attempts are refused
        QTRY_VERIFY_WITH_TIMEOUT(texts.filter("attempt 3").size() > 0, 15000);
        QCOMPARE(v.label(), QStringLiteral("Disconnected"));
        QVERIFY(!v.f.find<QPushButton>("test_button")->isEnabled());  // still the stream's

        LoopbackServer again;
        QVERIFY(again.listen("127.0.0.1", port));
        again.serve_one([&](Peer& peer) {
            send_frames(3, peer);
            peer.wait_closed_by_client(30000);
        });
        QTRY_COMPARE_WITH_TIMEOUT(v.recorder->rows.load(), 6, 30000);
        QCOMPARE(v.label(), QStringLiteral("Connected"));
        QVERIFY2(v.recorder->frames_are(0, 6), qPrintable(v.recorder->describe()));
        qInfo("%s", qPrintable(texts.join(" | ")));
        // The reason as the system gives it ("The remote host closed the connection").
        QVERIFY(!texts.filter(QRegularExpression("closed the connection — attempt 1 in 0.5 s$"))
                     .isEmpty());
        QVERIFY(texts.contains(
            QStringLiteral("Connecting again to 127.0.0.1:%1 (attempt 1)…").arg(port)));
        QVERIFY(!texts.filter(QRegularExpression("— attempt 3 in 2 s$")).isEmpty());
        v.click("stop_button");
        v.verify_stopped();
        v.verify_rows_and_lateness();
    }

    // Stop while waiting for the next attempt ends the trying: no attempt follows.
    void stop_ends_reconnecting() {
        Viewer v;
        if (QTest::currentTestFailed()) return;
        v.ui().menu_reconnect->trigger();
        auto server = std::make_unique<LoopbackServer>();
        QVERIFY(server->listen());
        const std::uint16_t port = server->port();
        server->serve_one([](Peer& peer) { peer.send(sequence_frames::frame(0, 1024)); });
        v.connect_to("127.0.0.1", server->port_text());
        QTRY_VERIFY_WITH_TIMEOUT(server->script_done(), 30000);
        QTRY_VERIFY(v.ui().reconnect_timer.isActive());
        server.reset();
        LoopbackServer watch;  // takes any further attempt
        QVERIFY(watch.listen("127.0.0.1", port));
        std::atomic<bool> attempted{false};
        v.click("stop_button");
        watch.serve_one([&](Peer&) { attempted = true; });
        v.verify_stopped();
        QTest::qWait(2000);  // longer than the first waits
        QVERIFY(!attempted);
        QCOMPARE(v.f.find<QLabel>("stream_status_label")->text(), QString());
    }

    // Newest frame only: at 1000 ms a tick shows the newest of the ten or so
    // frames that came in since the last, whole and in order; nothing queues.
    void newest_frame_only_shows_the_present() {
        Viewer v(1024, 600, 500);
        if (QTest::currentTestFailed()) return;
        v.ui().menu_newest->trigger();
        LoopbackServer server;
        QVERIFY(server.listen());
        std::atomic<std::uint32_t> sent{0};
        server.serve_one([&](Peer& peer) {
            // 50 frames per second by the clock.
            auto next = std::chrono::steady_clock::now();
            for (std::uint32_t k = 0; !peer.stopping(); ++k) {
                if (!peer.send(sequence_frames::frame(k, 1024))) break;
                sent = k + 1;
                next += std::chrono::milliseconds(20);
                std::this_thread::sleep_until(next);
            }
        });
        // How far behind the newest frame sent each row is, when it is shown.
        std::vector<int> behind;
        QObject::connect(&v.ui().timer_connect, &QTimer::timeout, [&] {
            if (!v.recorder->frames().empty() &&
                int(behind.size()) < int(v.recorder->frames().size()))
                behind.push_back(int(sent.load()) - 1 - int(v.recorder->frames().back()));
        });
        v.connect_to("127.0.0.1", server.port_text());
        QTRY_VERIFY_WITH_TIMEOUT(v.recorder->rows >= 8, 30000);
        v.click("stop_button");
        server.shut_down();
        QVERIFY2(v.recorder->faults.isEmpty(), qPrintable(v.recorder->describe()));
        QStringList seen;
        for (int b : behind) seen << QString::number(b);
        qInfo("frames between the newest sent and the one shown, per tick: %s",
              qPrintable(seen.join(' ')));
        // The newest whole frame, or the one before it while the next is on its way.
        QVERIFY2(*std::max_element(behind.begin(), behind.end()) <= 2, qPrintable(seen.join(' ')));
        // And many more frames came in than were shown.
        QVERIFY(v.ui().spec_client.frames_dropped() > 5 * behind.size());
    }

    // N 65 536 at 100 frames per second through the small receive buffer:
    // every frame is taken, in order, and as fast as it comes.
    void large_frames_at_100_per_second() {
        Viewer v(65536, 64, 10);
        if (QTest::currentTestFailed()) return;
        constexpr int frames = 300;
        LoopbackServer server;
        QVERIFY(server.listen());
        std::atomic<std::int64_t> latest_ms{0};  // the furthest a send lagged its time
        std::atomic<bool> first_row{false};
        server.serve_one([&](Peer& peer) {
            // The first frame alone: the first row sizes a new view (see streams).
            peer.send(sequence_frames::frame(0, 65536));
            while (!first_row && !peer.stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const auto start = std::chrono::steady_clock::now();
            for (std::uint32_t k = 1; k < frames && !peer.stopping(); ++k) {
                const auto due = start + std::chrono::milliseconds(10 * k);
                std::this_thread::sleep_until(due);
                if (!peer.send(sequence_frames::frame(k, 65536))) break;
                const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - due);
                latest_ms = std::max<std::int64_t>(latest_ms, late.count());
            }
            peer.wait_closed_by_client(30000);
        });
        v.connect_to("127.0.0.1", server.port_text());
        QTRY_VERIFY_WITH_TIMEOUT(v.recorder->rows >= 1, 30000);
        QElapsedTimer clock;
        clock.start();
        first_row = true;
        v.probe->restart();
        QTRY_COMPARE_WITH_TIMEOUT(v.recorder->rows.load(), frames, 30000);
        const double seconds = clock.elapsed() / 1000.0;
        qInfo("%d frames of N 65536 in %.2f s (%.1f rows/s); a send waited at most %lld ms",
              frames - 1, seconds, (frames - 1) / seconds, (long long)latest_ms.load());
        QVERIFY2(v.recorder->frames_are(0, frames), qPrintable(v.recorder->describe()));
        // 2.99 s of stream: the viewer keeps its pace (some ticks come late on a
        // busy machine and are not made up; a few frames then wait): 0.61 s
        // of slack, twice that under the sanitizers.
        QVERIFY2(seconds < 2.99 + 0.61 * kSanitizerTimeScale, qPrintable(QString::number(seconds)));
        v.click("stop_button");
        v.verify_stopped();
        v.verify_rows_and_lateness();
    }

    // Stop in the middle of a burst: no timer left, the socket closed (the
    // server sees it), no row after Stop.
    void stop_during_a_burst() {
        Viewer v;
        if (QTest::currentTestFailed()) return;
        LoopbackServer server;
        QVERIFY(server.listen());
        std::atomic<bool> closed_by_viewer{false};
        server.serve_one([&](Peer& peer) {
            QByteArray burst;
            for (std::uint32_t k = 0; k < 200; ++k) burst += sequence_frames::frame(k, 1024);
            peer.send(burst);
            closed_by_viewer = peer.wait_closed_by_client(30000);
        });
        v.connect_to("127.0.0.1", server.port_text());
        QTRY_VERIFY_WITH_TIMEOUT(v.recorder->rows >= 10, 30000);
        v.click("stop_button");
        v.verify_stopped();
        const size_t rows = v.recorder->frames().size();
        QTRY_VERIFY(server.script_done());
        QVERIFY(closed_by_viewer);
        QTest::qWait(100);
        QCOMPARE(v.recorder->frames().size(), rows);
        QVERIFY2(v.recorder->frames_are(0, int(rows)), qPrintable(v.recorder->describe()));
        v.verify_rows_and_lateness();
    }

    // Exit while frames stream: the two log lines, status 0, in a process of
    // its own built as main() builds it.
    void exit_while_streaming() {
        LoopbackServer server;
        QVERIFY(server.listen());
        server.serve_one([](Peer& peer) {
            for (std::uint32_t k = 0; peer.send(sequence_frames::frame(k, 1024)); ++k) {
            }
        });
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMARIS_TEST_CHILD", server.port_text());
        QTemporaryDir dir;
        use_home(dir.filePath("home"), &env);
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(dir.path());
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0,
                 qPrintable(out + QString::fromLocal8Bit(child.readAllStandardError())));
        QVERIFY2(out.endsWith("Program Exit\nDisconnected\n"), qPrintable(out));
        server.shut_down();
    }

    // Connecting to a listener that never accepts (the kernel still completes
    // the handshake, so the program is connected and waits for data) or to an
    // address whose packets are dropped (the attempt never ends by itself):
    // the window keeps responding, and Stop ends it at once.
    void connect_that_never_completes_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("listener that never accepts") << "never accepts";
        QTest::newRow("full listen backlog") << "full backlog";
        QTest::newRow("packets dropped (network namespace)") << "blackhole";
    }
    void connect_that_never_completes() {
        QFETCH(QString, kind);
        Viewer v;
        if (QTest::currentTestFailed()) return;
        LoopbackServer server;
        QString host = QStringLiteral("127.0.0.1");
        QString port;
        std::vector<int> fillers;
        if (kind == QLatin1String("blackhole")) {
            // Last in this program: the test process stays in the new namespace.
            const QString why = enter_blackhole_namespace();
            if (!why.isEmpty()) QSKIP(qPrintable(why));
            host = QStringLiteral("10.77.0.2");
            port = QStringLiteral("8888");
        } else {
            QVERIFY(server.listen("127.0.0.1", 0, kind == QLatin1String("full backlog") ? 0 : 16));
            port = server.port_text();
        }
        if (kind == QLatin1String("full backlog")) {
            // Connections nobody accepts fill the queue; after that the kernel
            // drops new connection requests without an answer.
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(server.port());
            ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
            for (int i = 0; i < 4; ++i) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
                fillers.push_back(fd);
            }
            QTest::qWait(200);
        }
        const bool completes = kind == QLatin1String("never accepts");

        v.probe->restart();
        v.connect_to(host, port);
        const QString state =
            completes ? QStringLiteral("Connected") : QStringLiteral("Connecting");
        QTRY_COMPARE(v.label(), state);
        // A second and a half of waiting with nothing to show.
        QTest::qWait(1500);
        QCOMPARE(v.label(), state);
        QCOMPARE(v.ui().waterfall.pushes(), quint64(0));

        // Stop ends the attempt within its own handler: nothing is left to wait for.
        v.click("stop_button");
        v.verify_stopped();
        v.verify_rows_and_lateness();
        for (int fd : fillers) ::close(fd);
    }
};

// In the child process: connect, let rows stream in, press Exit.
static int run_child(const QString& port, int argc, char** argv) {
    QApplication app(argc, argv);
    Program program;
    Ui_MainWindow& ui = program.ui();
    ui.sampling_period = 10;
    ui.IP_edit->setText("127.0.0.1");
    ui.socket_edit->setText(port);
    QTest::mouseClick(ui.connect_button, Qt::LeftButton);
    if (!QTest::qWaitFor([&ui] { return ui.waterfall.pushes() >= 20; }, 30000)) return 4;
    QTest::mouseClick(ui.exit_button, Qt::LeftButton);
    return 3;  // not reached: Exit ends the process with status 0
}

int main(int argc, char** argv) {
    const QString child = qEnvironmentVariable("LUMARIS_TEST_CHILD");
    if (!child.isEmpty()) return run_child(child, argc, argv);
    QApplication app(argc, argv);
    TestHostileServers t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_hostile_servers.moc"
