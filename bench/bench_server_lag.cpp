// SPDX-License-Identifier: GPL-3.0-or-later
// How far a slow client falls behind the real server. The server streams its
// synthetic spectrum; one client reads everything as it comes (it tells which
// frames the server has made so far) and a slow one takes one frame per read
// period, as the viewer does at its sampling period. At 10 s and then every
// minute the benchmark prints the age of the frame the slow client just read
// (frames the server made after it) and the frames waiting in the kernel for
// that client: the server's send queue and the client's receive queue (from
// `ss`). The age less those is what waits in the server's own queue, or was
// skipped.
//
// Frames carry no number, so the slow client's frame is found among those the
// fast client received (the synthetic frames are noise: no two are alike).
//
// Usage: bench_server_lag SERVER [seconds] [N] [frames/s] [read period ms] [receive buffer bytes]
// A receive buffer of 0 (the default) keeps the kernel's default.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <cerrno>
#include <cstdio>

namespace {
int fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

int connect_to(quint16 port, int receive_buffer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Before connect, so that the window offered at the handshake already fits it.
    if (receive_buffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

quint16 local_port(int fd) {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.sin_port);
}

// Recv-Q and Send-Q of the one established connection between the two ports.
struct Queues {
    qint64 receive = -1;
    qint64 send = -1;
};
Queues socket_queues(quint16 local, quint16 peer) {
    QProcess ss;
    ss.start("ss", {"-tnH", "state", "established",
                    QString("( sport = :%1 and dport = :%2 )").arg(local).arg(peer)});
    ss.waitForFinished(5000);
    const QList<QByteArray> f = ss.readAllStandardOutput().simplified().split(' ');
    if (f.size() < 2) return {};
    return {f[0].toLongLong(), f[1].toLongLong()};
}
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return fail(
            "Usage: bench_server_lag SERVER [seconds] [N] [frames/s] [read period ms] "
            "[receive buffer bytes]");
    const double seconds = args.size() > 2 ? args[2].toDouble() : 120;
    const int n = args.size() > 3 ? args[3].toInt() : 1024;
    const double fps = args.size() > 4 ? args[4].toDouble() : 10;
    const int period_ms = args.size() > 5 ? args[5].toInt() : 1000;
    const int receive_buffer = args.size() > 6 ? args[6].toInt() : 0;
    const qsizetype frame_size = n + 1;

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(args[1],
                 {"--port", "0", "--bins", QString::number(n), "--fps", QString::number(fps)});
    QByteArray out;
    while (!out.contains('\n') && server.waitForReadyRead(10000))
        out += server.readAllStandardOutput();
    const QByteArray line = out.left(out.indexOf('\n'));
    if (!line.startsWith("Listening on 127.0.0.1:")) return fail("the server did not start");
    const quint16 port = quint16(line.mid(line.indexOf(':') + 1).split(' ').first().toUInt());

    const int fast = connect_to(port, 0);
    const int slow = connect_to(port, receive_buffer);
    if (fast < 0 || slow < 0) return fail("cannot connect");
    const quint16 slow_port = local_port(slow);

    std::printf(
        "N %d, %g frames/s, one frame read every %d ms, client receive buffer %s\n"
        "%6s %6s %8s %9s %9s %9s %9s %11s\n",
        n, fps, period_ms,
        receive_buffer > 0 ? qPrintable(QString::number(receive_buffer) + " bytes")
                           : "kernel default",
        "t s", "read", "age fr", "age s", "Send-Q fr", "Recv-Q fr", "kernel fr", "age-kernel");
    std::fflush(stdout);

    // Frames the fast client received, by content: their position in its stream.
    QHash<QByteArray, qint64> position;
    QByteArray fast_bytes;
    qint64 fast_frames = 0;
    QByteArray slow_frame;
    qint64 slow_reads = 0;
    bool misaligned = false;
    // Reports at 10 s, then every minute.
    double next_mark = 10;

    QElapsedTimer clock;
    clock.start();
    qint64 next_read_ms = period_ms;
    std::vector<char> buffer(size_t(frame_size) * 64);
    while (clock.elapsed() < qint64(seconds * 1000) + period_ms / 2) {
        const bool reading = clock.elapsed() >= next_read_ms;
        pollfd fds[2] = {{fast, POLLIN, 0}, {slow, POLLIN, 0}};
        ::poll(fds, reading ? 2 : 1, 5);
        for (;;) {
            const ssize_t got = ::recv(fast, buffer.data(), buffer.size(), 0);
            if (got <= 0) break;
            fast_bytes.append(buffer.data(), got);
        }
        qsizetype at = 0;
        for (; at + frame_size <= fast_bytes.size(); at += frame_size)
            position.insert(fast_bytes.mid(at, frame_size), fast_frames++);
        fast_bytes.remove(0, at);
        if (!reading) continue;

        const ssize_t got = ::recv(slow, buffer.data(), size_t(frame_size - slow_frame.size()), 0);
        if (got > 0) slow_frame.append(buffer.data(), got);
        if (slow_frame.size() < frame_size) continue;
        // The frames sent meanwhile may still be on their way to the fast client.
        const auto it = position.constFind(slow_frame);
        if (it == position.constEnd() && clock.elapsed() < next_read_ms + 200) continue;
        ++slow_reads;
        if (quint8(slow_frame[0]) != 127 || it == position.constEnd()) misaligned = true;
        const double elapsed_s = double(clock.elapsed()) / 1000;
        if (elapsed_s >= next_mark - 0.5) {
            next_mark = next_mark < 60 ? 60 : next_mark + 60;
            const Queues server_side = socket_queues(port, slow_port);
            const Queues client_side = socket_queues(slow_port, port);
            const qint64 age = it == position.constEnd() ? -1 : fast_frames - 1 - it.value();
            const double send_q = double(server_side.send) / double(frame_size);
            const double recv_q = double(client_side.receive) / double(frame_size);
            std::printf("%6.1f %6lld %8lld %9.1f %9.1f %9.1f %9.1f %11.1f\n", elapsed_s, slow_reads,
                        age, double(age) / fps, send_q, recv_q, send_q + recv_q,
                        double(age) - send_q - recv_q);
            std::fflush(stdout);
        }
        slow_frame.clear();
        next_read_ms += period_ms;
    }

    ::close(slow);
    server.waitForReadyRead(1000);
    ::close(fast);
    server.waitForReadyRead(1000);
    out += server.readAllStandardOutput();
    server.terminate();
    server.waitForFinished(5000);
    out += server.readAllStandardOutput();
    for (const QByteArray& l : out.split('\n'))
        if (l.startsWith("Client disconnected")) std::printf("server: %s\n", l.constData());
    if (misaligned) std::printf("A frame read by the slow client was not a whole frame\n");
    return misaligned ? 1 : 0;
}
