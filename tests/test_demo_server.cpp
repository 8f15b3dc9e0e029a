#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <complex>
#include <csignal>
#include <numbers>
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

// Frame k of an I/Q input of frames of n cu8 samples: a tone in FFT bin tone_bin(k).
int tone_bin(int k) {
    return 5 + k;
}
QByteArray tone_frames(int frames, int n) {
    QByteArray bytes;
    for (int k = 0; k < frames; ++k)
        for (int i = 0; i < n; ++i) {
            const auto v = std::polar(0.5, 2 * std::numbers::pi * tone_bin(k) * i / n);
            bytes += char(std::lround(127.5 + 127.5 * v.real()));
            bytes += char(std::lround(127.5 + 127.5 * v.imag()));
        }
    return bytes;
}
// The bin of a frame's strongest code byte (after the sync byte).
int loudest_bin(const std::vector<std::uint8_t>& frame) {
    return int(std::max_element(frame.begin() + 1, frame.end()) - frame.begin() - 1);
}

// A client on a plain socket, so that its receive buffer is its own choice and
// it takes from the kernel exactly the bytes it reads: one frame at a time.
class SlowReader {
  public:
    SlowReader(quint16 port, int receive_buffer) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Before connecting, so that the window offered at the handshake fits it.
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ~SlowReader() { ::close(fd_); }
    bool connected() const { return connected_; }
    // Reads towards one frame of size bytes; true once it is complete in frame.
    bool read_frame(QByteArray& frame, qsizetype size) {
        QByteArray part(size - frame.size(), Qt::Uninitialized);
        const ssize_t got = ::recv(fd_, part.data(), size_t(part.size()), 0);
        if (got > 0) frame += part.left(got);
        return frame.size() == size;
    }
    // Bytes waiting in this client's receive queue.
    int queued() const {
        int bytes = 0;
        ::ioctl(fd_, FIONREAD, &bytes);
        return bytes;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};
}  // namespace

class TestDemoServer : public QObject {
    Q_OBJECT
  private slots:
    // A client that keeps up gets every frame, whole and in order, even with
    // the server's queues kept to a few frames.
    void fast_client_gets_every_frame_data() {
        QTest::addColumn<int>("bins");
        QTest::addColumn<int>("frames");
        QTest::newRow("1024") << 1024 << 20;
        QTest::newRow("odd 7") << 7 << 20;
        QTest::newRow("single bin") << 1 << 20;
        QTest::newRow("65536, 3 s") << 65536 << 300;
    }
    void fast_client_gets_every_frame() {
        QFETCH(int, bins);
        QFETCH(int, frames);
        Server server;
        QVERIFY(server.start({"--bins", QString::number(bins), "--fps", "100"}));
        QTcpSocket socket;
        socket.connectToHost("127.0.0.1", server.port);
        QVERIFY(socket.waitForConnected(5000));
        const QByteArray bytes = read_at_least(socket, qint64(frames) * (bins + 1));
        QVERIFY2(bytes.size() >= qint64(frames) * (bins + 1),
                 qPrintable(QString::number(bytes.size())));
        QString error = misaligned(bytes, bins);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        error = consecutive_generator_frames(split_frames(bytes, bins), bins, 100);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // A client that reads one frame a second while ten are sent: the frames it
    // reads are whole and in stream order, and their age stays bounded instead
    // of growing by nine frames a second. A frame read has waited one read
    // period for each frame ahead of it in the client's receive queue, which
    // only the client can shorten; the server adds at most its own queue of
    // newest frames and one frame that waits in its kernel for the window.
    void slow_client_reads_recent_frames() {
        constexpr int kBins = 1024;
        constexpr qsizetype kFrame = kBins + 1;
        constexpr qint64 kPerRead = 10;  // frames sent per read
        // The server's queue (4 by default), the frame its socket writes, and
        // one on its way to the fast reader, which counts the frames sent.
        constexpr qint64 kServerSide = 4 + 1 + 1;
        Server server;
        QVERIFY(server.start({"--bins", QString::number(kBins), "--fps", "10"}));
        // A client that reads everything says which frames have been sent so far.
        QTcpSocket fast;
        fast.connectToHost("127.0.0.1", server.port);
        QVERIFY(fast.waitForConnected(5000));
        SlowReader slow(server.port, 4 * kFrame);
        QVERIFY(slow.connected());

        QHash<QByteArray, qint64> position;  // of each frame in the fast reader's stream
        QByteArray fast_bytes;
        qint64 fast_frames = 0;
        qint64 last_position = -1;
        std::vector<qint64> ages;
        qint64 receive_queue = 0;  // the most frames seen in the slow client's receive queue
        QElapsedTimer clock;
        clock.start();
        for (int read = 1; read <= 15; ++read) {
            QByteArray frame;
            bool complete = false;
            auto it = position.constEnd();
            // The frame read may still be on its way to the fast reader.
            while (it == position.constEnd() && clock.elapsed() < read * 1000 + 500) {
                fast.waitForReadyRead(10);
                fast_bytes += fast.readAll();
                qsizetype at = 0;
                for (; at + kFrame <= fast_bytes.size(); at += kFrame)
                    position.insert(fast_bytes.mid(at, kFrame), fast_frames++);
                fast_bytes.remove(0, at);
                if (clock.elapsed() < read * 1000) continue;
                if (!complete) complete = slow.read_frame(frame, kFrame);
                if (complete) it = position.constFind(frame);
            }
            const QString where = QString("read %1").arg(read);
            QVERIFY2(complete, qPrintable(where + ": no whole frame"));
            QVERIFY2(quint8(frame[0]) == 127, qPrintable(where + ": not aligned"));
            QVERIFY2(it != position.constEnd(), qPrintable(where + ": not a frame that was sent"));
            QVERIFY2(it.value() > last_position, qPrintable(where + ": out of order"));
            last_position = it.value();
            ages.push_back(fast_frames - 1 - it.value());
            // With the frame just read, the queue held this many.
            receive_queue = std::max(receive_queue, (slow.queued() + kFrame - 1) / kFrame + 1);
        }
        // One read period more, for a read that a busy machine makes late.
        const qint64 bound = kServerSide + (receive_queue + 2) * kPerRead;
        for (size_t i = 0; i < ages.size(); ++i)
            QVERIFY2(ages[i] <= bound,
                     qPrintable(QString("read %1: %2 frames old, bound %3 (receive queue %4)")
                                    .arg(i + 1)
                                    .arg(ages[i])
                                    .arg(bound)
                                    .arg(receive_queue)));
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

    // A recording piped in, or a file, is not used up before anyone watches:
    // the first client gets the stream from the start of the input, every
    // frame of it; at the end of the input the server sends what it made,
    // closes its clients and exits.
    void input_waits_for_the_first_client_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("file") << "file";
    }
    void input_waits_for_the_first_client() {
        QFETCH(QString, source);
        constexpr int kBins = 64;
        constexpr int kFrames = 50;
        const QByteArray samples = tone_frames(kFrames, kBins);
        QTemporaryDir dir;
        QStringList args{"--bins", QString::number(kBins), "--sample-rate", "64000", "--fps",
                         "1000"};
        if (source == "file") {
            QFile file(dir.filePath("tones.cu8"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(samples);
            file.close();
            args << "--input" << file.fileName();  // played at its sample rate: 50 ms
        } else {
            args << "--input"
                 << "-";
        }
        Server server;
        QVERIFY(server.start(args));
        if (source == "pipe") {
            // And half a frame that never completes.
            server.process.write(samples + QByteArray(kBins, char(200)));
            QVERIFY(server.process.waitForBytesWritten(5000));
        }
        QTest::qWait(1000);  // time enough to read all of it, were nobody waited for
        QTcpSocket socket;
        socket.connectToHost("127.0.0.1", server.port);
        QVERIFY(socket.waitForConnected(5000));
        if (source == "pipe") server.process.closeWriteChannel();
        QByteArray bytes;
        QDeadlineTimer deadline(10000);
        while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            socket.waitForReadyRead(100);
            bytes += socket.readAll();
        }
        bytes += socket.readAll();
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(bytes.size(), kFrames * (kBins + 1));
        QVERIFY(misaligned(bytes, kBins).isEmpty());
        const Frames frames = split_frames(bytes, kBins);
        for (int k = 0; k < kFrames; ++k) QCOMPARE(loudest_bin(frames[size_t(k)]), tone_bin(k));
        QVERIFY(server.process.waitForFinished(5000));
        QCOMPARE(server.process.exitCode(), 0);
        server.output += server.process.readAllStandardOutput();
        QVERIFY2(server.output.contains("Waiting for a client before reading the input\n"
                                        "Client connected"),
                 server.output.constData());
        QVERIFY(server.output.contains("End of input after 50 frames\nClient disconnected"));
    }

    // The line that tells the viewer's settings for the stream.
    void prints_the_viewer_settings_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("settings");
        const QString synthetic =
            "Frequency offset any (the synthetic spectrum has no frequency scale)";
        QTest::newRow("synthetic")
            << QStringList{} << "Spectrum length 1024, " + synthetic + ", Sampling period 100 ms";
        QTest::newRow("synthetic, period rounded down")
            << QStringList{"--bins", "4096", "--fps", "3"}
            << "Spectrum length 4096, " + synthetic + ", Sampling period 333 ms";
        QTest::newRow("I/Q at the default rate")
            << QStringList{"--input", "-"}
            << "Spectrum length 1024, Frequency offset 1200 kHz, Sampling period 100 ms";
        QTest::newRow("I/Q")
            << QStringList{"--input", "-",    "--sample-rate", "1024000",
                           "--bins",  "2048", "--fps",         "25"}
            << "Spectrum length 2048, Frequency offset 512 kHz, Sampling period 40 ms";
        // Frames of 1024 samples at 10240 samples/s come 10 times a second, whatever was asked.
        QTest::newRow("I/Q, rate held by the FFT length")
            << QStringList{"--input", "-", "--sample-rate", "10240", "--fps", "100"}
            << "Spectrum length 1024, Frequency offset 5.12 kHz, Sampling period 100 ms";
        QTest::newRow("I/Q, one frame after the other")
            << QStringList{"--input", "-",     "--sample-rate", "48000",  "--bins",
                           "256",     "--fps", "1000",          "--pace", "frames"}
            << "Spectrum length 256, Frequency offset 24 kHz, Sampling period 1 ms";
    }
    void prints_the_viewer_settings() {
        QFETCH(QStringList, args);
        QFETCH(QString, settings);
        Server server;
        QVERIFY(server.start(args));
        QVERIFY(server.wait_for_output("Viewer settings: "));
        const qsizetype at = server.output.indexOf("Viewer settings: ");
        QVERIFY(server.wait_for_output("\n", server.output.left(at).count('\n') + 1));
        const QByteArray line = server.output.mid(at, server.output.indexOf('\n', at) - at);
        QCOMPARE(QString::fromUtf8(line), "Viewer settings: " + settings);
    }

    // Every option's help says what it is when not given.
    void help_gives_every_default() {
        QProcess server;
        server.start(LUMARIS_DEMO_SERVER, {"--help"});
        QVERIFY(server.waitForFinished(10000));
        QCOMPARE(server.exitCode(), 0);
        // Entries begin with "  -" and go on in lines indented further.
        QStringList entries;
        for (const QString& line : QString::fromUtf8(server.readAllStandardOutput()).split('\n')) {
            if (line.startsWith("  -"))
                entries << line.trimmed();
            else if (line.startsWith("   ") && !entries.isEmpty())
                entries.last() += ' ' + line.trimmed();
        }
        QVERIFY(entries.size() > 10);
        for (const QString& entry : entries) {
            if (entry.startsWith("-h, --help") || entry.startsWith("--help-all")) continue;
            QVERIFY2(entry.contains("(default"), qPrintable(entry));
        }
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
