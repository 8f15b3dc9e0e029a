// Demo spectrum server: streams a synthetic radio spectrum in the viewer's
// wire format (sync byte 127, then N code bytes) to every client that connects.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <cstdio>

#include "common/log.h"
#include "tools/demo_broadcaster.h"
#include "tools/quit_on_signal.h"

namespace {
struct ServerOptions {
    QHostAddress address;
    quint16 port = 0;
    int bins = 0;
    double frames_per_second = 0;
    int max_pending_frames = 0;
};

int fail(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 2;
}

// Returns an error text, empty when every option reads.
QString read_options(const QCommandLineParser& parser, const QCommandLineOption& address,
                     const QCommandLineOption& port, const QCommandLineOption& bins,
                     const QCommandLineOption& fps, const QCommandLineOption& pending,
                     ServerOptions& out) {
    if (!out.address.setAddress(parser.value(address)))
        return "Not an IP address: " + parser.value(address);
    bool ok = false;
    const uint p = parser.value(port).toUInt(&ok);
    if (!ok || p > 65535) return "Port must be 0 ... 65535: " + parser.value(port);
    out.port = quint16(p);
    out.bins = parser.value(bins).toInt(&ok);
    if (!ok || out.bins < 1 || out.bins > (1 << 20))
        return "Bins must be 1 ... 1048576: " + parser.value(bins);
    out.frames_per_second = parser.value(fps).toDouble(&ok);
    if (!ok || !(out.frames_per_second > 0) || out.frames_per_second > 1000)
        return "Frames per second must be above 0 and at most 1000: " + parser.value(fps);
    out.max_pending_frames = parser.value(pending).toInt(&ok);
    if (!ok || out.max_pending_frames < 1)
        return "Pending frames must be at least 1: " + parser.value(pending);
    return {};
}
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("lumaris_demo_server");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Streams a synthetic spectrum to every connected client: frames of the sync byte 127 "
        "followed by N code bytes (magnitude m * 2^e, e = byte / 8, m = byte % 8).");
    parser.addHelpOption();
    const QCommandLineOption address({"a", "address"}, "Address to listen on.", "address",
                                     "127.0.0.1");
    const QCommandLineOption port({"p", "port"}, "TCP port (0 picks a free one).", "port", "8888");
    const QCommandLineOption bins({"n", "bins"}, "Bins per frame (N); must match the viewer.",
                                  "bins", "1024");
    const QCommandLineOption fps({"f", "fps"}, "Frames per second.", "rate", "10");
    const QCommandLineOption pending(
        "max-pending", "Frames a slow client may have unsent before it misses frames.", "frames",
        "256");
    parser.addOptions({address, port, bins, fps, pending});
    parser.process(app);  // --help prints the options and exits

    ServerOptions options;
    const QString error = read_options(parser, address, port, bins, fps, pending, options);
    if (!error.isEmpty()) return fail(error);
    if (!quit_on_signal(app)) return fail("Cannot set up signal handling");

    DemoBroadcaster broadcaster(options.bins, options.frames_per_second,
                                options.max_pending_frames);
    const QString listen_error = broadcaster.listen(options.address, options.port);
    if (!listen_error.isEmpty())
        return fail("Cannot listen on " + options.address.toString() + ':' +
                    QString::number(options.port) + ": " + listen_error);
    broadcaster.start();
    log_line(QString("Listening on %1:%2 (N %3, %4 frames/s)")
                 .arg(broadcaster.address().toString())
                 .arg(broadcaster.port())
                 .arg(options.bins)
                 .arg(options.frames_per_second));

    const int status = app.exec();
    broadcaster.stop();
    log_line("Stopped");
    return status;
}
