// SPDX-License-Identifier: GPL-3.0-or-later
// The reception path end to end: the real program against a real TCP server
// on loopback, driven through its buttons.
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/options_window.h"
#include "app/status_line.h"
#include "program_fixture.h"
#include "sources/spectrum_decoder.h"

namespace {
// A frame whose bins are all `code`, with the sync byte in front.
QByteArray frame(int n, int code) {
    return QByteArray(1, char(FRAME_SYNC)) + QByteArray(n, char(code));
}

// A frame of the given code bytes, with the sync byte in front.
QByteArray frame_of(const std::vector<std::uint8_t>& codes) {
    return QByteArray(1, char(FRAME_SYNC)) +
           QByteArray(reinterpret_cast<const char*>(codes.data()), qsizetype(codes.size()));
}

// Code bytes whose data holds many a 127, each followed by bytes that would
// decode to a different row if a frame were taken to start there.
std::vector<std::uint8_t> tricky_codes(int n, int salt) {
    std::vector<std::uint8_t> codes(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c)
        codes[size_t(c)] = c % 5 == 0 ? 127 : std::uint8_t(8 * ((c + salt) % 32) + 1);
    return codes;
}

std::vector<double> decoded(const std::vector<std::uint8_t>& codes) {
    std::vector<double> row(codes.size());
    decode_spectrum_frame(codes, row);
    return row;
}

// A frame of noise codes, about one in fifty of them 127, as spectra have.
QByteArray noise_frame(int n) {
    QByteArray f(n + 1, Qt::Uninitialized);
    f[0] = char(FRAME_SYNC);
    for (int i = 1; i <= n; ++i) {
        const int code = int(QRandomGenerator::global()->bounded(256));
        f[i] = char(QRandomGenerator::global()->bounded(50) == 0 ? FRAME_SYNC
                                                                 : code ^ (code == FRAME_SYNC));
    }
    return f;
}

std::vector<double> history_row(const WaterfallBuffer& h, int r) {
    const auto row = h.row(r);
    return {row.begin(), row.end()};
}

class Server {
  public:
    Server() { QVERIFY(server.listen(QHostAddress::LocalHost)); }
    QString port() const { return QString::number(server.serverPort()); }
    QTcpSocket* accept() {
        if (!server.hasPendingConnections() && !server.waitForNewConnection(5000)) return nullptr;
        return server.nextPendingConnection();
    }
    QTcpServer server;
};
}  // namespace

class TestStreamClient : public QObject {
    Q_OBJECT
  private:
    // Points the program at the server, with a short period so the test runs quickly.
    void aim(ProgramFixture& f, const Server& s, int period_ms = 20) {
        f.ui().sampling_period = period_ms;
        f.find<QLineEdit>("IP_edit")->setText("127.0.0.1");
        f.find<QLineEdit>("socket_edit")->setText(s.port());
    }
    void click(ProgramFixture& f, const char* button) {
        QTest::mouseClick(f.find<QPushButton>(button), Qt::LeftButton);
    }
    QString status(ProgramFixture& f) { return f.find<QLabel>("stream_status_label")->text(); }
    // Options through the dialog's fields, then OK.
    void set_options(ProgramFixture& f, int bins, int period_ms) {
        Ui_Options_window& o = f.program->options();
        o.length_edit->setText(QString::number(bins));
        o.sampling_edit->setText(QString::number(period_ms));
        f.ui().menu_options->trigger();
        QTest::mouseClick(o.options_buttonbox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(f.ui().waterfall_fbins, bins);
    }
    // Options through the menu; OK with the spectrum length typed (or as it is).
    void press_ok(ProgramFixture& f, const QString& length = {}) {
        f.ui().menu_options->trigger();
        Ui_Options_window& o = f.program->options();
        if (!length.isEmpty()) {
            o.length_edit->selectAll();
            QTest::keyClicks(o.length_edit, length);
        }
        QTest::mouseClick(o.options_buttonbox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

  private slots:
    void rows_arrive_in_order_and_stop_closes() {
        ProgramFixture f;
        f.start();
        Server s;
        aim(f, s);
        click(f, "connect_button");
        QCOMPARE(f.log, (QStringList{"Sections: []", "Main section does not exist in config.",
                                     "Connect", "127.0.0.1", s.port()}));
        QTcpSocket* peer = s.accept();
        QVERIFY(peer);
        QTRY_VERIFY(f.ui().server_connect);
        QVERIFY(!f.find<QPushButton>("test_button")->isEnabled());
        QCOMPARE(f.find<QLabel>("connect_label")->text(), QStringLiteral("Connected"));
        QVERIFY(f.ui().timer_connect.isActive());
        QCOMPARE(f.ui().timer_connect.interval(), 20);

        // Three frames, the second one split in awkward places and preceded by garbage.
        const int n = f.ui().waterfall_fbins;
        QByteArray second = QByteArray("\x01\x02", 2) + frame(n, 255);
        peer->write(frame(n, 1));
        peer->write(second.left(3));
        peer->flush();
        QTest::qWait(30);
        peer->write(second.mid(3, 100));
        peer->flush();
        QTest::qWait(30);
        peer->write(second.mid(103));
        peer->write(frame(n, 127));
        peer->flush();
        QTRY_COMPARE(f.ui().waterfall.pushes(), quint64(3));
        QCOMPARE(f.ui().waterfall.at(0, 0), decode_level(127));
        QCOMPARE(f.ui().waterfall.at(1, 5), decode_level(255));
        QCOMPARE(f.ui().waterfall.at(2, n - 1), decode_level(1));
        QVERIFY(std::isnan(f.ui().waterfall.at(3, 0)));

        // Connect while connected: nothing printed, nothing changes.
        const int lines = f.log.size();
        click(f, "connect_button");
        QCOMPARE(f.log.size(), lines);

        click(f, "stop_button");
        QVERIFY(!f.ui().server_connect);
        QVERIFY(!f.ui().timer_connect.isActive());
        QVERIFY(f.find<QPushButton>("connect_button")->isEnabled());
        QVERIFY(f.find<QPushButton>("test_button")->isEnabled());
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);

        // A second Connect opens a new connection.
        click(f, "connect_button");
        QTcpSocket* peer2 = s.accept();
        QVERIFY(peer2);
        QTRY_VERIFY(f.ui().server_connect);
        peer2->write(frame(n, 9));
        peer2->flush();
        QTRY_COMPARE(f.ui().waterfall.pushes(), quint64(4));
        QCOMPARE(f.ui().waterfall.at(0, 0), decode_level(9));
    }

    void one_frame_per_tick() {
        ProgramFixture f;
        f.start();
        Server s;
        aim(f, s, 200);
        click(f, "connect_button");
        QTcpSocket* peer = s.accept();
        QVERIFY(peer);
        QTRY_VERIFY(f.ui().server_connect);
        const int n = f.ui().waterfall_fbins;
        for (int i = 0; i < 50; ++i) peer->write(frame(n, 8 * (i % 30) + 1));
        peer->flush();
        QTest::qWait(500);
        // Two or three ticks in 500 ms: far fewer rows than frames sent, oldest first.
        const auto pushed = f.ui().waterfall.pushes();
        QVERIFY2(pushed >= 1 && pushed <= 3, qPrintable(QString::number(pushed)));
        QCOMPARE(f.ui().waterfall.at(int(pushed) - 1, 0), decode_level(1));
        // The rest waits in the kernel: the program holds no more than two frames' bytes
        // in its socket buffer (plus the few frames it has assembled).
        QVERIFY(f.ui().spec_client.socket()->bytesAvailable() <= 2 * (n + 1));
    }

    void connect_disables_test_at_once() {
        ProgramFixture f;
        f.start();
        Server s;
        aim(f, s);
        f.ui().menu_test->trigger();
        QPushButton* test = f.find<QPushButton>("test_button");
        QVERIFY(test->isVisible() && test->isEnabled());
        click(f, "connect_button");
        QCOMPARE(f.find<QLabel>("connect_label")->text(), QStringLiteral("Connecting"));
        QVERIFY(!test->isEnabled());
        click(f, "test_button");
        QVERIFY(s.accept());
        QTRY_VERIFY(f.ui().server_connect);
        QVERIFY(!f.ui().timer_test.isActive());
    }

    // OK in Options while a frame is half received: the stream stays in step.
    void ok_between_pieces_keeps_frames_aligned_data() {
        QTest::addColumn<QString>("length");  // typed before OK; empty: as it is
        QTest::newRow("same length") << QString();
        QTest::newRow("new length") << QStringLiteral("512");
    }
    void ok_between_pieces_keeps_frames_aligned() {
        QFETCH(QString, length);
        ProgramFixture f;
        f.start();
        Server s;
        aim(f, s);
        click(f, "connect_button");
        QTcpSocket* peer = s.accept();
        QVERIFY(peer);
        QTRY_VERIFY(f.ui().server_connect);

        const int old_n = f.ui().waterfall_fbins;
        const QByteArray cut = frame_of(tricky_codes(old_n, 1));
        peer->write(cut.left(300));
        peer->flush();
        QTest::qWait(50);  // the first piece is in the program before OK
        press_ok(f, length);
        const int n = f.ui().waterfall_fbins;
        QCOMPARE(n, length.isEmpty() ? old_n : length.toInt());

        const auto next = tricky_codes(n, 2);
        peer->write(cut.mid(300));
        peer->write(frame_of(next));
        peer->flush();
        if (length.isEmpty()) {
            // The frame cut in two comes out whole, then the next one.
            QTRY_COMPARE(f.ui().waterfall.pushes(), quint64(2));
            QCOMPARE(history_row(f.ui().waterfall, 1), decoded(tricky_codes(n, 1)));
        } else {
            // The rest of the old frame is passed over; the next frame is the first row.
            QTRY_COMPARE(f.ui().waterfall.pushes(), quint64(1));
        }
        QCOMPARE(history_row(f.ui().waterfall, 0), decoded(next));
        QTest::qWait(100);
        QCOMPARE(f.ui().waterfall.pushes(), quint64(length.isEmpty() ? 2 : 1));
    }

    void frames_received_before_the_server_closed_are_pushed() {
        ProgramFixture f;
        f.start();
        Server s;
        aim(f, s, 50);
        click(f, "connect_button");
        QTcpSocket* peer = s.accept();
        QVERIFY(peer);
        QTRY_VERIFY(f.ui().server_connect);
        // More frames than the program buffers, so some still wait in the kernel.
        const int n = f.ui().waterfall_fbins;
        for (int i = 0; i < 10; ++i) peer->write(frame(n, 8 * i + 1));
        peer->flush();
        peer->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(f.ui().waterfall.pushes(), quint64(10), 5000);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(f.ui().waterfall.at(9 - i, 0), decode_level(8 * i + 1));
        QTRY_VERIFY(!f.ui().server_connect);
        QCOMPARE(f.find<QLabel>("connect_label")->text(), QStringLiteral("Disconnected"));
    }

    void server_closing_leaves_program_stopped() {
        ProgramFixture f;
        f.start();
        Server s;
        aim(f, s);
        click(f, "connect_button");
        QTcpSocket* peer = s.accept();
        QVERIFY(peer);
        QTRY_VERIFY(f.ui().server_connect);
        peer->write(frame(f.ui().waterfall_fbins, 3));
        peer->flush();
        QTRY_COMPARE(f.ui().waterfall.pushes(), quint64(1));
        peer->close();
        QTRY_VERIFY(!f.ui().server_connect);
        QVERIFY(!f.ui().timer_connect.isActive());
        QCOMPARE(f.find<QLabel>("connect_label")->text(), QStringLiteral("Disconnected"));
        QVERIFY(f.find<QPushButton>("connect_button")->isEnabled());
        QVERIFY(f.find<QPushButton>("test_button")->isEnabled());
        // The status line says why.
        QVERIFY2(status(f).startsWith("Connection ended: "), qPrintable(status(f)));
        click(f, "stop_button");
        QCOMPARE(status(f), QString());
    }

    void connection_failures_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::newRow("refused") << "127.0.0.1"
                                 << "refused";
        QTest::newRow("port not a number") << "127.0.0.1"
                                           << "http";
        QTest::newRow("port out of range") << "127.0.0.1"
                                           << "70000";
        QTest::newRow("host does not resolve") << "no-such-host.invalid"
                                               << "8888";
        QTest::newRow("IPv6 address") << "::1"
                                      << "listening on ::1";
    }
    void connection_failures() {
        QFETCH(QString, host);
        QFETCH(QString, port);
        ProgramFixture f;
        f.start();
        if (port == "refused") {
            // A port that was just free: nothing listens there.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = QString::number(probe.serverPort());
        }
        // The stream is IPv4 only: a server on the IPv6 loopback is not reached.
        QTcpServer v6;
        if (port == "listening on ::1") {
            if (!v6.listen(QHostAddress::LocalHostIPv6)) QSKIP("no IPv6 loopback here");
            port = QString::number(v6.serverPort());
        }
        f.find<QLineEdit>("IP_edit")->setText(host);
        f.find<QLineEdit>("socket_edit")->setText(port);
        click(f, "connect_button");
        QTRY_COMPARE_WITH_TIMEOUT(f.find<QLabel>("connect_label")->text(),
                                  QStringLiteral("Socket Error"), 15000);
        QVERIFY(!f.find<QLabel>("connect_label")->toolTip().isEmpty());
        // The reason goes in the status line; the label keeps its specified text.
        const QString reason = f.find<QLabel>("connect_label")->toolTip();
        QCOMPARE(status(f),
                 QStringLiteral("Could not connect to %1:%2: %3").arg(host, port, reason));
        QVERIFY(!f.ui().server_connect);
        QVERIFY(!f.ui().timer_connect.isActive());
        QVERIFY(f.find<QPushButton>("connect_button")->isEnabled());
        QVERIFY(f.find<QPushButton>("test_button")->isEnabled());
        QCOMPARE(f.log.mid(2), (QStringList{"Connect", host, port}));
        QVERIFY(!v6.hasPendingConnections());
        // Stop always leaves the label at "Disconnected".
        click(f, "stop_button");
        QCOMPARE(f.find<QLabel>("connect_label")->text(), QStringLiteral("Disconnected"));
    }

    // The system's receive buffer is set before connecting, to about two
    // frames: a server that sends faster than the ticks take finds the
    // viewer's kernel full after a few frames and is held back.
    void receive_buffer_holds_a_few_frames_data() {
        QTest::addColumn<int>("bins");
        QTest::newRow("N 1024") << 1024;
        QTest::newRow("N 4096") << 4096;
        QTest::newRow("N 65536") << 65536;
    }
    void receive_buffer_holds_a_few_frames() {
        QFETCH(int, bins);
        ProgramFixture f;
        f.start();
        set_options(f, bins, 60000);  // no tick takes a frame during the test
        Server s;
        aim(f, s, 60000);
        click(f, "connect_button");
        QTcpSocket* peer = s.accept();
        QVERIFY(peer);
        QTRY_VERIFY(f.ui().server_connect);
        for (int i = 0; i < 300; ++i) peer->write(frame(bins, 8 * (i % 30) + 1));
        // Until nothing more gets through.
        qint64 unsent = peer->bytesToWrite();
        for (int settled = 0; settled < 5;) {
            QTest::qWait(100);
            settled = peer->bytesToWrite() == unsent ? settled + 1 : 0;
            unsent = peer->bytesToWrite();
        }
        const int fd = int(f.ui().spec_client.socket()->socketDescriptor());
        int queued = -1;
        QCOMPARE(::ioctl(fd, FIONREAD, &queued), 0);
        int buffer = 0;
        socklen_t size = sizeof buffer;
        QCOMPARE(::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, &size), 0);
        qInfo(
            "N %d: %.2f frames in the receive queue (buffer %d bytes); %.2f in the viewer's "
            "own buffers",
            bins, double(queued) / (bins + 1), buffer,
            double(f.ui().spec_client.socket()->bytesAvailable()) / (bins + 1) +
                f.ui().spec_client.waiting_frames());
        // The system doubles what it is asked for, for its own book-keeping.
        QCOMPARE(buffer, 2 * StreamClient::receive_buffer_bytes(bins));
        QVERIFY2(queued <= 4 * (bins + 1), qPrintable(QString::number(queued)));
        // The rest waits at the server.
        int at_server = 0;
        QCOMPARE(::ioctl(int(peer->socketDescriptor()), TIOCOUTQ, &at_server), 0);
        QVERIFY(unsent + at_server > 100 * (bins + 1));
    }

    // A server faster than the ticks: the status line gives both rates, says
    // the viewer is behind and which period would keep up.
    //
    // The viewer can time the server only over the frames that come before
    // its buffers fill, the first 200 ms or so here. This test's server runs
    // in the viewer's event loop: when that loop stalls then (a busy
    // machine), the frames of the stall go out in one burst that fills the
    // buffers at once, nothing is left to time, and the line rightly leaves
    // the rate out. Such a try is made again on a new connection; a try
    // whose first frames went out on time must give the rate.
    void status_line_says_behind_and_what_keeps_up() {
        ProgramFixture f;
        f.start();
        Server s;
        aim(f, s, 200);
        static const QRegularExpression advice(
            "^Behind the stream, frames wait at every tick: a sampling period of ([0-9]+) ms or "
            "less keeps up \\(the server sends about ([0-9.]+) frames/s\\); receiving ([0-9.]+) "
            "frames/s, showing ([0-9.]+) rows/s$");
        constexpr int kTries = 3;
        for (int attempt = 1;; ++attempt) {
            click(f, "connect_button");
            QTcpSocket* peer = s.accept();
            QVERIFY(peer);
            QTRY_VERIFY(f.ui().server_connect);
            QCOMPARE(status(f), QStringLiteral("Connected to 127.0.0.1:%1").arg(s.port()));
            // 50 frames per second, by the clock.
            QElapsedTimer clock;
            clock.start();
            int sent = 0;
            qint64 last_send = -1;
            qint64 longest_gap = 0;  // between sends, over the first frames
            QTimer sender;
            sender.setTimerType(Qt::PreciseTimer);
            QObject::connect(&sender, &QTimer::timeout, [&] {
                const qint64 now = clock.elapsed();
                if (last_send >= 0 && sent < 12)
                    longest_gap = std::max(longest_gap, now - last_send);
                last_send = now;
                for (; sent < now / 20 + 1; ++sent) peer->write(frame(1024, 8 * (sent % 30) + 1));
            });
            sender.start(5);
            QTRY_VERIFY_WITH_TIMEOUT(status(f).startsWith("Behind the stream"), 10000);
            // Once the first seconds (when the viewer's buffers filled) are
            // out of the rates' window.
            QTest::qWait(6000 - int(clock.elapsed()));
            const QString text = status(f);
            qInfo("try %d, longest gap between the first sends %lld ms: %s", attempt, longest_gap,
                  qPrintable(text));
            const auto m = advice.match(text);
            // Two frame intervals late: the first frames went out in bursts.
            if (!m.hasMatch() && longest_gap > 40 && attempt < kTries) {
                sender.stop();
                click(f, "stop_button");
                QTRY_VERIFY(!f.ui().server_connect);
                continue;
            }
            QVERIFY2(m.hasMatch(), qPrintable(text));
            // Five ticks a second take five rows; the server makes fifty frames.
            QVERIFY2(std::fabs(m.captured(4).toDouble() - 5) <= 1, qPrintable(text));
            QVERIFY2(std::fabs(m.captured(3).toDouble() - m.captured(4).toDouble()) <= 1,
                     qPrintable(text));
            // The server's rate is seen over the few frames that came before
            // the viewer's buffers filled, timed by this same event loop: roughly.
            QVERIFY2(m.captured(1).toInt() >= 13 && m.captured(1).toInt() <= 22, qPrintable(text));
            QVERIFY2(std::fabs(m.captured(2).toDouble() - 50) <= 15, qPrintable(text));
            break;
        }
    }

    // A server whose frames are twice as long as the viewer's N is named.
    void status_line_names_a_length_mismatch() {
        ProgramFixture f;
        f.start();
        Server s;
        aim(f, s, 20);
        click(f, "connect_button");
        QTcpSocket* peer = s.accept();
        QVERIFY(peer);
        QTRY_VERIFY(f.ui().server_connect);
        QTimer sender;
        QObject::connect(&sender, &QTimer::timeout, [&] {
            if (peer->bytesToWrite() < 20000) peer->write(noise_frame(2048));
        });
        sender.start(5);
        QTRY_VERIFY_WITH_TIMEOUT(
            status(f).startsWith("Spectrum length: the server sends frames of 2048 bins; "
                                 "Options has 1024; "),
            10000);
        // With the right N, the line says nothing of it.
        set_options(f, 2048, 20);
        QTRY_VERIFY_WITH_TIMEOUT(!status(f).startsWith("Connected"), 10000);
        QTest::qWait(1500);
        QVERIFY2(!status(f).contains("Spectrum length"), qPrintable(status(f)));
    }

    void exit_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("output");
        QTest::newRow("idle") << false << "Program Exit\n";
        QTest::newRow("connected") << true << "Program Exit\nDisconnected\n";
    }
    void exit() {
        QFETCH(bool, connected);
        QFETCH(QString, output);
        Server s;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMARIS_TEST_CHILD", connected ? s.port() : "idle");
        QTemporaryDir dir;
        use_home(dir.filePath("home"), &env);
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(dir.path());
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        if (connected) QVERIFY(s.accept());
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        QVERIFY2(out.endsWith(output), qPrintable(out));
    }
};

// In the child process: build the program, connect if asked, press Exit.
static int run_child(const QString& mode, int argc, char** argv) {
    QApplication app(argc, argv);
    Program program;
    Ui_MainWindow& ui = program.ui();
    if (mode != "idle") {
        ui.IP_edit->setText("127.0.0.1");
        ui.socket_edit->setText(mode);
        QTest::mouseClick(ui.connect_button, Qt::LeftButton);
        if (!QTest::qWaitFor([&ui] { return ui.server_connect; }, 10000)) return 4;
    }
    QTest::mouseClick(ui.exit_button, Qt::LeftButton);
    return 3;  // not reached: Exit ends the process with status 0
}

int main(int argc, char** argv) {
    const QString mode = qEnvironmentVariable("LUMARIS_TEST_CHILD");
    if (!mode.isEmpty()) return run_child(mode, argc, argv);
    QApplication app(argc, argv);
    TestStreamClient t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_stream_client.moc"
