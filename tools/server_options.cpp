// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/server_options.h"

#include <QCommandLineParser>
#include <algorithm>
#include <cmath>

namespace {
// These options are shared by add_to(), which registers them, and read(), which looks them up, so
// a name or a default is written in one place only.
const QCommandLineOption kAddress({"a", "address"}, "Address to listen on (default 127.0.0.1).",
                                  "address", "127.0.0.1");
const QCommandLineOption kPort({"p", "port"}, "TCP port; 0 picks a free one (default 8888).",
                               "port", "8888");
const QCommandLineOption kBins({"n", "bins"},
                               "Bins per frame (N, the FFT length for I/Q input); must match "
                               "the viewer (default 1024).",
                               "bins", "1024");
const QCommandLineOption kFps({"f", "fps"}, "Frames per second (default 10).", "rate", "10");
// No default value is given to the parser, because the default depends on the frame rate; read()
// works it out.
const QCommandLineOption kPending("max-pending",
                                  "Frames kept for a client that reads slower than they come; "
                                  "the newest are kept, older ones skipped (default 4, or a "
                                  "quarter second of frames when that is more).",
                                  "frames");
const QCommandLineOption kInput({"i", "input"},
                                "Spectra of the I/Q samples in FILE, or of standard input for "
                                "-, instead of the synthetic spectrum (default none). Reading "
                                "starts when the first client connects, so a pipe or a "
                                "recording is not used up before anyone watches.",
                                "file");
const QCommandLineOption kSampleServer("sample-server",
                                       "Spectra of the cu8 samples of an SDR sample server "
                                       "(RTL0 protocol) at HOST:PORT (default none); read from "
                                       "the start, as a live radio sends its samples anyway.",
                                       "host:port");
const QCommandLineOption kFormat("format",
                                 "Sample format of --input: cu8, cs16 or cf32 (default cu8).",
                                 "format", "cu8");
const QCommandLineOption kSampleRate("sample-rate",
                                     "Samples per second of the input, also asked of a sample "
                                     "server (default 2400000).",
                                     "Hz", "2400000");
const QCommandLineOption kLoop("loop",
                               "Start a file again from its beginning at its end (default off).");
// This has no parser default either: read() leaves pacing unset when the option is absent, so the
// choice can follow the kind of input.
const QCommandLineOption kPace("pace",
                               "input: frames as the samples arrive; sample-rate: a file in "
                               "real time; frames: one frame after the other at the frame rate, "
                               "no sample skipped (default input for pipes and sample servers, "
                               "sample-rate for files).",
                               "pacing");
const QCommandLineOption kWindow("window", "FFT window: hann or blackman-harris (default hann).",
                                 "window", "hann");
const QCommandLineOption kAverage("average", "Spectra averaged into one frame (default 1).",
                                  "count", "1");
const QCommandLineOption kScale("scale-db",
                                "Power of a full-scale tone, in dB above code magnitude 1 "
                                "(default 100).",
                                "dB", "100");
// Without a default, "not given" stays distinct from 0, which is an accepted value.
const QCommandLineOption kFrequency("frequency",
                                    "Frequency a sample server tunes to (default: left as the "
                                    "sample server has it).",
                                    "Hz");
const QCommandLineOption kGain("gain", "Manual gain of a sample server (default automatic).", "dB");
// Qt's own version option prints the version alone; this one is answered in
// main() with the copyright and the licence as well.
const QCommandLineOption kVersion({"v", "version"}, "Show the version and the licence and exit.");

bool read_real(const QString& text, double& out) {
    bool ok = false;
    out = text.toDouble(&ok);
    return ok && std::isfinite(out);
}
}  // namespace

void ServerOptions::add_to(QCommandLineParser& parser) {
    parser.addHelpOption();
    parser.addOption(kVersion);
    // A new option has to be listed here as well, or the parser rejects it as unknown. The help
    // text shows the options in this order.
    parser.addOptions({kAddress, kPort, kBins, kFps, kPending, kInput, kSampleServer, kFormat,
                       kSampleRate, kLoop, kPace, kWindow, kAverage, kScale, kFrequency, kGain});
}

// Expects a parser that was set up by add_to() and has parsed the arguments. The checks run in
// order and the first failure returns its text; fields set before it keep their new values, so the
// struct is complete only when the result is empty.
QString ServerOptions::read(const QCommandLineParser& parser) {
    // Only numeric IPv4 or IPv6 addresses pass; no host name is looked up.
    if (!address.setAddress(parser.value(kAddress)))
        return "Not an IP address: " + parser.value(kAddress);
    bool ok = false;
    const uint p = parser.value(kPort).toUInt(&ok);
    // ok has to be tested, since a failed conversion gives 0, which is a valid port here. The
    // range is checked before narrowing, as 65536 would turn into 0 in a quint16.
    if (!ok || p > 65535) return "Port must be 0 ... 65535: " + parser.value(kPort);
    port = quint16(p);
    bins = parser.value(kBins).toInt(&ok);
    if (!ok || bins < 1 || bins > (1 << 20))
        return "Bins must be 1 ... 1048576: " + parser.value(kBins);
    frames_per_second = parser.value(kFps).toDouble(&ok);
    // Written as !(x > 0) so that NaN, for which every ordered comparison is false, is refused
    // too; infinity fails the upper limit.
    if (!ok || !(frames_per_second > 0) || frames_per_second > 1000)
        return "Frames per second must be above 0 and at most 1000: " + parser.value(kFps);
    // A few frames hold a slow client's lag small; at high rates a quarter
    // second of them lets a client that keeps up ride out a short stall of its
    // own, or a burst of the server's, without missing any.
    max_pending_frames = std::max(4, int(std::ceil(frames_per_second / 4)));
    // A given value replaces the computed one and may be lower. The computed one is 4 at 10 frames
    // per second (2.5 rounds up to 3, below the minimum of 4) and 25 at 100.
    if (parser.isSet(kPending)) {
        max_pending_frames = parser.value(kPending).toInt(&ok);
        if (!ok || max_pending_frames < 1)
            return "Pending frames must be at least 1: " + parser.value(kPending);
    }

    if (parser.isSet(kInput) && parser.isSet(kSampleServer))
        return "Give either --input or --sample-server, not both";
    if (parser.isSet(kInput)) {
        source = Source::file;
        input = parser.value(kInput);
    } else if (parser.isSet(kSampleServer)) {
        source = Source::sample_server;
        const QString text = parser.value(kSampleServer);
        // The last colon separates the port, so a host may contain colons itself: "::1:1234"
        // splits into "::1" and 1234.
        const qsizetype colon = text.lastIndexOf(':');
        // Without a usable colon no conversion runs and ok still holds true from an earlier check,
        // which is why the next line tests colon as well. Port 0 is refused there: unlike the
        // listening port, this one is connected to.
        const uint rp = colon > 0 ? text.mid(colon + 1).toUInt(&ok) : 0;
        if (colon <= 0 || !ok || rp < 1 || rp > 65535)
            return "Sample server must be HOST:PORT: " + text;
        radio_host = text.left(colon);
        radio_port = quint16(rp);
    }

    // These options have no effect on the synthetic spectrum, so giving one without an I/Q source
    // is an error instead of being ignored. isSet() is true only for options on the command line,
    // so the defaults of --format and others do not trigger it. A new option for I/Q input belongs
    // in this list.
    const QCommandLineOption* iq_only[] = {&kFormat,  &kSampleRate, &kLoop,      &kPace, &kWindow,
                                           &kAverage, &kScale,      &kFrequency, &kGain};
    for (const QCommandLineOption* o : iq_only)
        if (source == Source::synthetic && parser.isSet(*o))
            return "--" + o->names().constLast() + " needs --input or --sample-server";
    // A file has no tuner to set. The synthetic source was already turned away by the loop above.
    for (const QCommandLineOption* o : {&kFrequency, &kGain})
        if (source == Source::file && parser.isSet(*o))
            return "--" + o->names().constLast() + " is for a sample server";
    if (source == Source::sample_server && parser.isSet(kLoop)) return "--loop is for a file";

    const auto format = sample_format_from_name(parser.value(kFormat).toStdString());
    if (!format) return "Format must be cu8, cs16 or cf32: " + parser.value(kFormat);
    // The default is cu8, so only an explicit --format with another value fails here.
    if (source == Source::sample_server && *format != SampleFormat::cu8)
        return "A sample server sends cu8 samples";
    spectrum.format = *format;
    // The upper limit, 4294967295, is the largest value that fits the 32-bit field of a sample
    // server command; it holds for files too.
    if (!read_real(parser.value(kSampleRate), spectrum.sample_rate) ||
        !(spectrum.sample_rate > 0) || spectrum.sample_rate > 4294967295.0)
        return "Sample rate must be above 0 and below 2^32: " + parser.value(kSampleRate);
    loop = parser.isSet(kLoop);
    if (parser.isSet(kPace)) {
        // An unknown name leaves pacing empty, the same state as an absent option, so the test
        // must stay inside this branch, where empty can only mean a bad name.
        pacing = pacing_from_name(parser.value(kPace).toStdString());
        if (!pacing) return "Pace must be input, sample-rate or frames: " + parser.value(kPace);
    }
    const auto window = window_kind_from_name(parser.value(kWindow).toStdString());
    if (!window) return "Window must be hann or blackman-harris: " + parser.value(kWindow);
    spectrum.window = *window;
    spectrum.average = parser.value(kAverage).toInt(&ok);
    if (!ok || spectrum.average < 1 || spectrum.average > 1000000)
        return "Average must be 1 ... 1000000: " + parser.value(kAverage);
    if (!read_real(parser.value(kScale), spectrum.scale_db))
        return "Scale must be a number of dB: " + parser.value(kScale);
    if (parser.isSet(kFrequency)) {
        // The value goes through a local variable, so frequency_hz is set only after it has passed
        // the checks and otherwise stays unset.
        double hz = 0;
        if (!read_real(parser.value(kFrequency), hz) || hz < 0 || hz > 4294967295.0)
            return "Frequency must be 0 ... 4294967295 Hz: " + parser.value(kFrequency);
        frequency_hz = hz;
    }
    if (parser.isSet(kGain)) {
        // Unset means automatic gain, so a given 0 must still be stored: it asks for a manual gain
        // of 0 dB.
        double db = 0;
        if (!read_real(parser.value(kGain), db) || db < 0 || db > 1000)
            return "Gain must be 0 ... 1000 dB: " + parser.value(kGain);
        gain_db = db;
    }
    // The spectrum settings carry their own copies of these two; they are filled from the checked
    // values so that both places agree.
    spectrum.bins = bins;
    spectrum.frames_per_second = frames_per_second;
    return {};
}
