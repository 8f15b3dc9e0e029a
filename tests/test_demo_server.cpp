#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <csignal>
#include <vector>

#include "server_process.h"
#include "support/sanitizer.h"
#include "tools/demo_spectrum.h"

namespace {
using Server = ServerProcess;

// Resident memory of a process in kB, from /proc; -1 if it cannot be read.
qint64 resident_kb(qint64 pid) {
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

QByteArray read_at_least(QTcpSocket& socket, qint64 size, int ms = 10000) {
    QByteArray bytes;
    QDeadlineTimer deadline(ms);
    while (bytes.size() < size && !deadline.hasExpired()) {
        socket.waitForReadyRead(100);
        bytes += socket.readAll();
    }
    return bytes;
}

// The stream must start on a frame and carry whole frames back to back.
// Code bytes may be 127 too, so only every (N+1)-th byte is looked at.
QString misaligned(const QByteArray& bytes, int bins) {
    for (qsizetype i = 0; i < bytes.size(); i += bins + 1)
        if (quint8(bytes[i]) != 127) return QString("byte %1 is %2").arg(i).arg(quint8(bytes[i]));
    return {};
}

using Frames = std::vector<std::vector<std::uint8_t>>;

Frames split_frames(const QByteArray& bytes, int bins) {
    Frames frames;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    for (qsizetype at = 0; at + bins + 1 <= bytes.size(); at += bins + 1)
        frames.emplace_back(data + at, data + at + bins + 1);
    return frames;
}

// The server runs the generator from its fixed seed, so a client that keeps
// up must get a run of its frames, unaltered and without gaps.
QString consecutive_generator_frames(const Frames& got, int bins, double fps) {
    DemoSpectrum reference(bins, fps);
    Frames sent;
    for (int start = 0; start < 2000; ++start) {
        while (sent.size() < size_t(start) + got.size()) sent.push_back(reference.next_frame());
        if (std::equal(got.begin(), got.end(), sent.begin() + start)) return {};
    }
    return "the frames are not a run of the generator's frames";
}

// A client that fell behind gets some of the generator's frames, in order.
// Counts the frames it missed after the first one it got.
QString generator_frames_in_order(const Frames& got, int bins, double fps, int& missed) {
    DemoSpectrum reference(bins, fps);
    missed = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        int skipped = 0;
        while (reference.next_frame() != got[i])
            if (++skipped > 3000) return QString("frame %1 is not among the generator's").arg(i);
        if (i > 0) missed += skipped;
    }
    return {};
}
}  // namespace

class TestDemoServer : public QObject {
    Q_OBJECT
  private slots:
    void frames_arrive_aligned_data() {
        QTest::addColumn<int>("bins");
        QTest::newRow("1024") << 1024;
        QTest::newRow("odd 7") << 7;
        QTest::newRow("single bin") << 1;
    }
    void frames_arrive_aligned() {
        QFETCH(int, bins);
        Server server;
        QVERIFY(server.start({"--bins", QString::number(bins), "--fps", "100"}));
        QTcpSocket socket;
        socket.connectToHost("127.0.0.1", server.port);
        QVERIFY(socket.waitForConnected(5000));
        const QByteArray bytes = read_at_least(socket, 20 * (bins + 1));
        QVERIFY2(bytes.size() >= 20 * (bins + 1), qPrintable(QString::number(bytes.size())));
        QString error = misaligned(bytes, bins);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        error = consecutive_generator_frames(split_frames(bytes, bins), bins, 100);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void serves_a_new_client_after_one_leaves() {
        Server server;
        QVERIFY(server.start({"--bins", "64", "--fps", "100"}));
        for (int round = 0; round < 2; ++round) {
            QTcpSocket socket;
            socket.connectToHost("127.0.0.1", server.port);
            QVERIFY(socket.waitForConnected(5000));
            const QByteArray bytes = read_at_least(socket, 5 * 65);
            QVERIFY2(bytes.size() >= 5 * 65, qPrintable(QString("round %1").arg(round)));
            QVERIFY(misaligned(bytes, 64).isEmpty());
            socket.abort();  // a reset, not a polite close
            QVERIFY(server.wait_for_output("Client disconnected", round + 1));
        }
        QCOMPARE(server.process.state(), QProcess::Running);
    }

    // A client that stops reading must not make the server buffer without
    // bound; once it reads again it still gets whole, aligned frames.
    void stalled_client_misses_frames() {
        Server server;
        QVERIFY(server.start({"--bins", "16384", "--fps", "250", "--max-pending", "8"}));
        QTcpSocket socket;
        socket.setReadBufferSize(1);  // Qt stops taking bytes from the kernel
        socket.connectToHost("127.0.0.1", server.port);
        QVERIFY(socket.waitForConnected(5000));
        QVERIFY(server.wait_for_output("Client too slow, skipping frames"));
        // Two more seconds of stall would queue 8 MB if nothing were skipped.
        const qint64 before = resident_kb(server.process.processId());
        QTest::qWait(2000);
        const qint64 after = resident_kb(server.process.processId());
        QVERIFY(before > 0 && after > 0);
#ifndef LUMARIS_ASAN
        // (Under AddressSanitizer freed buffers stay resident in its
        // quarantine: the bound is checked in the plain build.)
        QVERIFY2(after - before < 2048, qPrintable(QString("grew by %1 kB").arg(after - before)));
#endif
        socket.setReadBufferSize(0);
        const QByteArray bytes = read_at_least(socket, 200 * 16385, 20000);
        QVERIFY(server.wait_for_output("Client caught up"));
        QVERIFY(bytes.size() >= 200 * 16385);
        QString error = misaligned(bytes, 16384);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        int missed = 0;
        error = generator_frames_in_order(split_frames(bytes, 16384), 16384, 250, missed);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(missed > 0);
    }

    void iq_options_refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("I/Q option without input")
            << QStringList{"--loop"} << "--loop needs --input or --sample-server";
        QTest::newRow("two inputs") << QStringList{"--input", "-", "--sample-server", "h:1"}
                                    << "Give either --input or --sample-server, not both";
        QTest::newRow("unknown format") << QStringList{"--input", "-", "--format", "cs8"}
                                        << "Format must be cu8, cs16 or cf32: cs8";
        QTest::newRow("unknown window") << QStringList{"--input", "-", "--window", "kaiser"}
                                        << "Window must be hann or blackman-harris: kaiser";
        QTest::newRow("zero average")
            << QStringList{"--input", "-", "--average", "0"} << "Average must be 1 ... 1000000: 0";
        QTest::newRow("negative sample rate") << QStringList{"--input", "-", "--sample-rate", "-1"}
                                              << "Sample rate must be above 0 and below 2^32: -1";
        QTest::newRow("unknown pacing") << QStringList{"--input", "-", "--pace", "fast"}
                                        << "Pace must be input, sample-rate or frames: fast";
        QTest::newRow("sample server without port")
            << QStringList{"--sample-server", "radio"} << "Sample server must be HOST:PORT: radio";
        QTest::newRow("sample server in cs16")
            << QStringList{"--sample-server", "radio:1234", "--format", "cs16"}
            << "A sample server sends cu8 samples";
        QTest::newRow("tuning a file") << QStringList{"--input", "-", "--frequency", "1e8"}
                                       << "--frequency is for a sample server";
        QTest::newRow("missing file")
            << QStringList{"--input", "/nonexistent/iq.cu8"}
            << "Cannot open /nonexistent/iq.cu8: No such file or directory";
    }
    void iq_options_refused() {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        QProcess server;
        server.start(LUMARIS_DEMO_SERVER, QStringList{"--port", "0"} + args);
        QVERIFY(server.waitForFinished(10000));
        QCOMPARE(server.exitCode(), 2);
        QCOMPARE(QString::fromLocal8Bit(server.readAllStandardError()).trimmed(), error);
        QVERIFY(server.readAllStandardOutput().isEmpty());  // it never listened
    }

    // At the end of a pipe the server sends every frame it made, closes its
    // clients and exits.
    void pipe_end_sends_every_frame_then_exits() {
        Server server;
        QVERIFY(server.start(
            {"--input", "-", "--bins", "64", "--sample-rate", "64000", "--fps", "1000"}));
        QTcpSocket socket;
        socket.connectToHost("127.0.0.1", server.port);
        QVERIFY(socket.waitForConnected(5000));
        QVERIFY(server.wait_for_output("Client connected"));
        // 50 frames of 64 samples, and half a frame that never completes.
        server.process.write(QByteArray(50 * 64 * 2 + 64, char(200)));
        QVERIFY(server.process.waitForBytesWritten(5000));
        server.process.closeWriteChannel();
        QByteArray bytes;
        QDeadlineTimer deadline(10000);
        while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            socket.waitForReadyRead(100);
            bytes += socket.readAll();
        }
        bytes += socket.readAll();
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(bytes.size(), 50 * 65);
        QVERIFY(misaligned(bytes, 64).isEmpty());
        QVERIFY(server.process.waitForFinished(5000));
        QCOMPARE(server.process.exitCode(), 0);
        server.output += server.process.readAllStandardOutput();
        QVERIFY(server.output.contains("End of input after 50 frames\nClient disconnected"));
    }

    // A sample server that is not one, or that goes away, ends the server with status 1.
    void sample_server_failures_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("message");
        QTest::newRow("not RTL0") << QByteArray("HTTP/1.0 200 OK\r\n\r\n")
                                  << "is not a sample server (no RTL0 header)";
        QTest::newRow("closes after the header")
            << QByteArray("RTL0\0\0\0\x05\0\0\0\x1d", 12) + QByteArray(1000, char(128))
            << "closed the connection";
    }
    void sample_server_failures() {
        QFETCH(QByteArray, sent);
        QFETCH(QString, message);
        QTcpServer radio;
        QVERIFY(radio.listen(QHostAddress::LocalHost));
        Server server;
        QVERIFY(server.start(
            {"--sample-server", QString("127.0.0.1:%1").arg(radio.serverPort()), "--bins", "64"}));
        QVERIFY(radio.waitForNewConnection(5000));
        QTcpSocket* peer = radio.nextPendingConnection();
        peer->write(sent);
        peer->flush();
        peer->disconnectFromHost();
        QVERIFY(server.process.waitForFinished(10000));
        QCOMPARE(server.process.exitCode(), 1);
        server.output += server.process.readAllStandardOutput();
        QVERIFY2(server.output.contains(message.toLatin1()), server.output.constData());
    }

    void stops_on_signal_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void stops_on_signal() {
        QFETCH(int, signal);
        Server server;
        QVERIFY(server.start({"--fps", "100"}));
        QTcpSocket socket;  // with a client connected
        socket.connectToHost("127.0.0.1", server.port);
        QVERIFY(socket.waitForConnected(5000));
        QVERIFY(server.wait_for_output("Client connected"));
        ::kill(pid_t(server.process.processId()), signal);
        QVERIFY(server.process.waitForFinished(5000));
        QCOMPARE(server.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.process.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDemoServer)
#include "test_demo_server.moc"
