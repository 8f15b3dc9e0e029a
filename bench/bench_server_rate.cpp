// SPDX-License-Identifier: GPL-3.0-or-later
// A timed run of the real server: spectra of a looping cu8 file, one frame
// after the other at the frame rate (nothing skipped, averaging 1), to a
// client on loopback that counts them. Reports the frames received per
// second, the frames the server skipped for the client (it falls behind), and
// the server's CPU time per frame and in all.
//
// Usage: bench_server_rate SERVER [N] [frames/s] [seconds]
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

namespace {
// User + system CPU seconds of a process, from /proc; -1 if unreadable.
double cpu_seconds(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13) return -1;
    return double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

int fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return 1;
}
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) return fail("Usage: bench_server_rate SERVER [N] [frames/s] [seconds]");
    const int n = args.size() > 2 ? args[2].toInt() : 4096;
    const double fps = args.size() > 3 ? args[3].toDouble() : 1000;
    const double seconds = args.size() > 4 ? args[4].toDouble() : 10;

    // One second of noise samples at the frame rate; the server loops over it.
    QTemporaryDir dir;
    QFile file(dir.filePath("noise.cu8"));
    if (!file.open(QIODevice::WriteOnly)) return fail("cannot write the sample file");
    std::mt19937 rng(1);
    std::normal_distribution<double> g(127.5, 20);
    QByteArray bytes(qsizetype(n) * 2 * qsizetype(fps), Qt::Uninitialized);
    for (char& b : bytes) b = char(std::clamp(int(g(rng)), 0, 255));
    file.write(bytes);
    file.close();

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(args[1], {"--port", "0", "--input", file.fileName(), "--format", "cu8", "--pace",
                           "frames", "--loop", "--bins", QString::number(n), "--fps",
                           QString::number(fps), "--sample-rate", QString::number(n * fps)});
    QByteArray out;
    while (!out.contains('\n') && server.waitForReadyRead(10000))
        out += server.readAllStandardOutput();
    const QByteArray line = out.left(out.indexOf('\n'));
    if (!line.startsWith("Listening on 127.0.0.1:")) return fail("the server did not start");
    const quint16 port = quint16(line.mid(line.indexOf(':') + 1).split(' ').first().toUInt());

    QTcpSocket client;
    client.connectToHost("127.0.0.1", port);
    if (!client.waitForConnected(5000)) return fail("cannot connect");
    // Let the first frames arrive, then measure a whole number of seconds.
    while (client.bytesAvailable() < 10 * (n + 1)) client.waitForReadyRead(1000);
    client.readAll();
    const double cpu0 = cpu_seconds(server.processId());
    QElapsedTimer clock;
    clock.start();
    qint64 received = 0;
    while (clock.elapsed() < qint64(seconds * 1000)) {
        client.waitForReadyRead(100);
        received += client.readAll().size();
    }
    const double wall = double(clock.nsecsElapsed()) * 1e-9;
    const double cpu = cpu_seconds(server.processId()) - cpu0;
    // The server counts the frames it skipped for a client that fell behind.
    client.abort();
    QByteArray skipped = "?";
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 3000) {
        server.waitForReadyRead(100);
        out += server.readAllStandardOutput();
        const qsizetype at = out.indexOf("skipped ");
        if (at >= 0 && out.indexOf(')', at) > at) {
            skipped = out.mid(at + 8, out.indexOf(')', at) - at - 8);
            break;
        }
    }
    server.kill();
    server.waitForFinished(5000);

    const double frames = double(received) / (n + 1);
    std::printf(
        "N %d, asked %.0f frames/s for %.1f s: received %.1f frames/s, %s skipped in all; "
        "server CPU %.1f%% of one core, %.1f us per frame\n",
        n, fps, wall, frames / wall, skipped.constData(), 100 * cpu / wall, 1e6 * cpu / frames);
    return 0;
}
