// SPDX-License-Identifier: GPL-3.0-or-later
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <complex>
#include <csignal>
#include <numbers>
#include <vector>

#include "demo_stream.h"
#include "server_process.h"

namespace {
using Server = ServerProcess;
using namespace demo_stream;

// Frame k of an I/Q input of frames of n cu8 samples: a tone in FFT bin tone_bin(k).
int tone_bin(int k) {
    // With 50 frames of 64 samples the tones run from bin 5 to bin 54, so they stay below 64 and
    // no two frames share a bin.
    return 5 + k;
}
QByteArray tone_frames(int frames, int n) {
    QByteArray bytes;
    for (int k = 0; k < frames; ++k)
        for (int i = 0; i < n; ++i) {
            // The tone makes a whole number of turns in n samples, which puts it in a single bin.
            // Its phase starts at 0 in each frame, so frame limits in the server must match those
            // made here.
            const auto v = std::polar(0.5, 2 * std::numbers::pi * tone_bin(k) * i / n);
            bytes += char(std::lround(127.5 + 127.5 * v.real()));
            bytes += char(std::lround(127.5 + 127.5 * v.imag()));
        }
    return bytes;
}
// The bin of a frame's strongest code byte (after the sync byte).
int loudest_bin(const std::vector<std::uint8_t>& frame) {
    // Skips the sync byte in the search and takes it off the index again: a maximum at frame[6] is
    // bin 5. On a tie the lowest bin wins.
    return int(std::max_element(frame.begin() + 1, frame.end()) - frame.begin() - 1);
}

}  // namespace

class TestDemoServer : public QObject {
    Q_OBJECT
  private slots:
    // Each row gives the arguments and the whole text expected on standard error.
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
        // The reason after the path is the system's own message for a file that does not exist.
        QTest::newRow("missing file")
            << QStringList{"--input", "/nonexistent/iq.cu8"}
            << "Cannot open /nonexistent/iq.cu8: No such file or directory";
    }
    void iq_options_refused() {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        QProcess server;
        // Port 0 lets the system choose a free one, so tests running side by side don't collide.
        // It comes first, followed by the arguments under test.
        server.start(LUMARIS_DEMO_SERVER, QStringList{"--port", "0"} + args);
        QVERIFY(server.waitForFinished(10000));
        // Status 2 is for refused options; a failing sample server gives 1, and a normal end or a
        // signal gives 0.
        QCOMPARE(server.exitCode(), 2);
        // Compared as a whole, so a usage text or a second message after the error would fail the
        // test.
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
        // At 64000 samples/s, 64 samples last 1 ms, which is just the 1000 frames/s asked for.
        // Each sample thus belongs to one frame, and 50 frames in must give 50 frames out.
        constexpr int kBins = 64;
        constexpr int kFrames = 50;
        const QByteArray samples = tone_frames(kFrames, kBins);
        // Declared before the server, so the directory is removed only after the server object is
        // gone.
        QTemporaryDir dir;
        QStringList args{"--bins", QString::number(kBins), "--sample-rate", "64000", "--fps",
                         "1000"};
        if (source == "file") {
            QFile file(dir.filePath("tones.cu8"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(samples);
            // Closing writes out what QFile still buffers, before the server opens the file.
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
        // This is the end of input for a pipe. It is sent only once the client is connected; a
        // file has an end of its own.
        if (source == "pipe") server.process.closeWriteChannel();
        QByteArray bytes;
        QDeadlineTimer deadline(10000);
        // Reads until the server closes the connection. The deadline keeps a server that never
        // closes from hanging the test, and the state check below tells the two cases apart.
        while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            socket.waitForReadyRead(100);
            bytes += socket.readAll();
        }
        // Takes the bytes that arrived together with the close, after the last read in the loop.
        bytes += socket.readAll();
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        // A frame is a sync byte and 64 codes, so 50 * 65 = 3250 bytes.
        QCOMPARE(bytes.size(), kFrames * (kBins + 1));
        QVERIFY(misaligned(bytes, kBins).isEmpty());
        const Frames frames = split_frames(bytes, kBins);
        // Frame k must peak in bin 5 + k, so a frame lost, doubled or out of order shows up. Bins
        // come in FFT order: bin 54, a negative frequency, stays at 54 here.
        for (int k = 0; k < kFrames; ++k) QCOMPARE(loudest_bin(frames[size_t(k)]), tone_bin(k));
        QVERIFY(server.process.waitForFinished(5000));
        QCOMPARE(server.process.exitCode(), 0);
        // Output read earlier is already in server.output; the rest is added so that the searches
        // below see one continuous text.
        server.output += server.process.readAllStandardOutput();
        // The two messages are matched as neighbours, which also checks their order and that
        // nothing was printed between them.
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
        // 1000 / 3 = 333.3 ms, given as 333.
        QTest::newRow("synthetic, period rounded down")
            << QStringList{"--bins", "4096", "--fps", "3"}
            << "Spectrum length 4096, " + synthetic + ", Sampling period 333 ms";
        // The offset is half the sample rate, so 1200 kHz stands for a default of 2400000
        // samples/s.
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
        // In real time 48000 / 256 allows only 187.5 frames/s. Pacing by frames lifts that limit,
        // so the 1000 asked for stands and the period is 1 ms.
        QTest::newRow("I/Q, one frame after the other")
            << QStringList{"--input", "-",     "--sample-rate", "48000",  "--bins",
                           "256",     "--fps", "1000",          "--pace", "frames"}
            << "Spectrum length 256, Frequency offset 24 kHz, Sampling period 1 ms";
    }
    void prints_the_viewer_settings() {
        QFETCH(QStringList, args);
        QFETCH(QString, settings);
        Server server;
        // Nothing is written to the input in the rows that use "-", so the line has to come from
        // the options alone.
        QVERIFY(server.start(args));
        QVERIFY(server.wait_for_output("Viewer settings: "));
        const qsizetype at = server.output.indexOf("Viewer settings: ");
        // Output can arrive in pieces, so this waits for the newline that ends the settings line.
        // With two lines before it, that is the third newline.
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
            // Two spaces and a dash start an entry; three spaces continue the last one. Text ahead
            // of the first entry is passed over, since there is nothing yet to add it to.
            if (line.startsWith("  -"))
                entries << line.trimmed();
            else if (line.startsWith("   ") && !entries.isEmpty())
                entries.last() += ' ' + line.trimmed();
        }
        // Without this, a help layout that the loop above can't read would leave no entries and
        // the test would pass unchecked.
        QVERIFY(entries.size() > 10);
        for (const QString& entry : entries) {
            // These options print something and exit, so they have no default to tell.
            if (entry.startsWith("-h, --help") || entry.startsWith("--help-all") ||
                entry.startsWith("-v, --version"))
                continue;
            // The bracket is left open so that any wording of the value after "(default" matches.
            QVERIFY2(entry.contains("(default"), qPrintable(entry));
        }
    }

    // A sample server that is not one, or that goes away, ends the server with status 1.
    void sample_server_failures_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("message");
        // At 19 bytes the reply is longer than the 12-byte header of the next row, so it is
        // refused for its content and not for being cut short.
        QTest::newRow("not RTL0") << QByteArray("HTTP/1.0 200 OK\r\n\r\n")
                                  << "is not a sample server (no RTL0 header)";
        // The length 12 is given because the header holds zero bytes; read as a plain C string it
        // would end after "RTL0". The 1000 bytes after it are 500 I/Q pairs, enough for 7 whole
        // frames of 64, so the connection ends after valid data.
        QTest::newRow("closes after the header")
            << QByteArray("RTL0\0\0\0\x05\0\0\0\x1d", 12) + QByteArray(1000, char(128))
            << "closed the connection";
    }
    void sample_server_failures() {
        QFETCH(QByteArray, sent);
        QFETCH(QString, message);
        QTcpServer radio;
        // Without a port given, listen() takes a free one, which serverPort() then tells.
        QVERIFY(radio.listen(QHostAddress::LocalHost));
        Server server;
        // The server has to start before the radio has sent anything: its header is written only
        // further down.
        QVERIFY(server.start(
            {"--sample-server", QString("127.0.0.1:%1").arg(radio.serverPort()), "--bins", "64"}));
        QVERIFY(radio.waitForNewConnection(5000));
        QTcpSocket* peer = radio.nextPendingConnection();
        peer->write(sent);
        // Hands the bytes to the system now, because waiting for the process below does not serve
        // this socket.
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
        // waitForConnected() can return before the server has accepted the connection, so its own
        // message is awaited; the signal then finds a client in place.
        QVERIFY(server.wait_for_output("Client connected"));
        ::kill(pid_t(server.process.processId()), signal);
        QVERIFY(server.process.waitForFinished(5000));
        // A process killed by the signal itself would be reported as a crash, so this shows that
        // the server caught it and ended on its own.
        QCOMPARE(server.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.process.exitCode(), 0);
    }
};

// Processes and sockets need an application object but no display.
QTEST_GUILESS_MAIN(TestDemoServer)
#include "test_demo_server.moc"
