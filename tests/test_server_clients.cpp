// SPDX-License-Identifier: GPL-3.0-or-later
// How the demo server serves its clients: one that keeps up gets every
// frame; one that reads slowly gets recent frames, not an ever older backlog;
// one that stalls costs the server no memory; a new one is served after one
// leaves. The server runs as its own process, the clients are this test's.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QTcpSocket>
#include <QtTest>
#include <vector>

#include "demo_stream.h"
#include "server_process.h"
#include "support/sanitizer.h"
#include "tools/demo_spectrum.h"

namespace {
using Server = ServerProcess;
using namespace demo_stream;

// Resident memory of a process in kB, from /proc; -1 if it cannot be read.
qint64 resident_kb(qint64 pid) {
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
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

class TestServerClients : public QObject {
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
};

QTEST_GUILESS_MAIN(TestServerClients)
#include "test_server_clients.moc"
