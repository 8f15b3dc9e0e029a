// SPDX-License-Identifier: GPL-3.0-or-later
// Demo spectrum server: streams spectra in the viewer's wire format (sync
// byte 127, then N code bytes) to every client that connects. The spectra
// are synthetic, or computed from I/Q samples of a file, a pipe or a
// network sample server.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "common/log.h"
#include "common/program_version.h"
#include "tools/demo_broadcaster.h"
#include "tools/file_sample_input.h"
#include "tools/quit_on_signal.h"
#include "tools/sample_server_input.h"
#include "tools/sample_server_protocol.h"
#include "tools/server_options.h"

namespace {
int fail(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 2;
}

QByteArray sample_server_commands(const ServerOptions& o) {
    using namespace sample_server;
    QByteArray bytes = command(set_sample_rate, std::uint32_t(std::lround(o.spectrum.sample_rate)));
    if (o.frequency_hz)
        bytes += command(set_frequency, std::uint32_t(std::llround(*o.frequency_hz)));
    bytes += command(set_gain_mode, o.gain_db ? 1 : 0);
    if (o.gain_db) bytes += command(set_gain, std::uint32_t(std::lround(*o.gain_db * 10)));
    return bytes;
}

QString source_text(const ServerOptions& o, const IqFrameProducer& producer) {
    const QString from = o.source == ServerOptions::Source::sample_server
                             ? QString("sample server %1:%2").arg(o.radio_host).arg(o.radio_port)
                         : o.input == "-" ? QString("standard input")
                                          : o.input;
    return QString(
               "Spectra of %1: %2, %3 samples/s, %4 window, average %5, pace %6, "
               "%7 frames/s")
        .arg(from, sample_format_name(o.spectrum.format))
        .arg(o.spectrum.sample_rate, 0, 'f', 0)
        .arg(window_kind_name(o.spectrum.window))
        .arg(o.spectrum.average)
        .arg(pacing_name(o.spectrum.pacing))
        .arg(producer.frames_per_second(), 0, 'g', 6);
}

// The viewer's settings that fit the stream, so that a user need not work
// them out. The period is rounded down: a viewer that ticks a little faster
// than frames come waits now and then, one that ticks slower falls behind.
QString viewer_settings_text(const ServerOptions& o, const IqFrameProducer* producer) {
    const double fps = producer ? producer->frames_per_second() : o.frames_per_second;
    const auto period_ms = std::max<qint64>(1, qint64(std::floor(1000.0 / fps + 1e-9)));
    // I/Q spectra span the sample rate, centred on the tuned frequency.
    const QString offset = producer
                               ? QString::number(o.spectrum.sample_rate / 2000, 'g', 12) + " kHz"
                               : QString("any (the synthetic spectrum has no frequency scale)");
    return QString(
               "Viewer settings: Spectrum length %1, Frequency offset %2, Sampling period %3 ms")
        .arg(o.bins)
        .arg(offset)
        .arg(period_ms);
}
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("lumaris_demo_server");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Streams spectra to every connected client: frames of the sync byte 127 followed by N "
        "code bytes (magnitude m * 2^e, e = byte / 8, m = byte % 8), bin 0 first. Without "
        "--input or --sample-server the spectrum is synthetic.");
    ServerOptions::add_to(parser);
    parser.process(app);  // --help prints the options and exits
    if (parser.isSet(QStringLiteral("version"))) {
        std::fputs(qPrintable(program_version_text(QStringLiteral("lumaris_demo_server"))), stdout);
        return 0;
    }

    ServerOptions options;
    const QString error = options.read(parser);
    if (!error.isEmpty()) return fail(error);
    if (!quit_on_signal(app)) return fail("Cannot set up signal handling");

    // The input is opened before listening, so a bad one fails at once.
    std::unique_ptr<SampleInput> input;
    if (options.source == ServerOptions::Source::file) {
        auto file = std::make_unique<FileSampleInput>(
            options.input, qint64(sample_size(options.spectrum.format)), options.loop);
        const QString open_error = file->open();
        if (!open_error.isEmpty()) return fail(open_error);
        options.spectrum.pacing =
            options.pacing.value_or(file->is_file() ? Pacing::sample_rate : Pacing::input);
        if (file->is_file() && options.spectrum.pacing == Pacing::input)
            return fail(
                "--pace input is for pipes and sample servers; a file is paced by "
                "sample-rate or frames");
        input = std::move(file);
    } else if (options.source == ServerOptions::Source::sample_server) {
        options.spectrum.pacing = options.pacing.value_or(Pacing::input);
        input = std::make_unique<SampleServerInput>(options.radio_host, options.radio_port,
                                                    sample_server_commands(options));
    }
    std::unique_ptr<IqFrameProducer> producer;
    if (input) producer = std::make_unique<IqFrameProducer>(*input, options.spectrum);

    DemoBroadcaster broadcaster(options.bins, options.frames_per_second,
                                options.max_pending_frames);
    const QString listen_error = broadcaster.listen(options.address, options.port);
    if (!listen_error.isEmpty())
        return fail("Cannot listen on " + options.address.toString() + ':' +
                    QString::number(options.port) + ": " + listen_error);
    log_line(QString("Listening on %1:%2 (N %3, %4 frames/s)")
                 .arg(broadcaster.address().toString())
                 .arg(broadcaster.port())
                 .arg(options.bins)
                 .arg(producer ? producer->frames_per_second() : options.frames_per_second));
    log_line(viewer_settings_text(options, producer.get()));

    int status = 0;
    if (!producer) {
        broadcaster.start();
    } else {
        log_line(source_text(options, *producer));
        QObject::connect(producer.get(), &IqFrameProducer::frame_ready, &broadcaster,
                         &DemoBroadcaster::broadcast);
        QObject::connect(producer.get(), &IqFrameProducer::finished, &app, [&] {
            if (input->error().isEmpty()) {
                log_line(QString("End of input after %1 frames").arg(producer->frames_made()));
            } else {
                log_line(input->error());
                status = 1;
            }
            // Clients get the frames already sent; one that does not read is not waited for long.
            broadcaster.finish();
            QTimer::singleShot(5000, &app, &QCoreApplication::quit);
        });
        QObject::connect(&broadcaster, &DemoBroadcaster::finished, &app, &QCoreApplication::quit);
        if (auto* radio = qobject_cast<SampleServerInput*>(input.get())) {
            radio->open();
            producer->start();
        } else {
            // A recording, or a pipe that a program fills as fast as it is read,
            // would be used up with nobody watching: the first frame waits for
            // the first client. (A live radio's samples come whether read or not.)
            log_line("Waiting for a client before reading the input");
            QObject::connect(
                &broadcaster, &DemoBroadcaster::client_connected, producer.get(),
                [&producer] { producer->start(); }, Qt::SingleShotConnection);
        }
    }

    const int loop_status = app.exec();
    broadcaster.stop();
    log_line("Stopped");
    return loop_status != 0 ? loop_status : status;
}
