// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineOption>
#include <QHostAddress>
#include <QString>
#include <optional>

#include "tools/iq_frame_producer.h"

class QCommandLineParser;

// The demo server's command line: where it listens, the frame length and
// rate, and where its spectra come from (the synthetic spectrum, I/Q samples
// from a file or standard input, or a network sample server).
struct ServerOptions {
    enum class Source { synthetic, file, sample_server };

    QHostAddress address;
    quint16 port = 0;
    int bins = 0;
    double frames_per_second = 0;
    int max_pending_frames = 0;

    Source source = Source::synthetic;
    QString input;  // a file name or "-"
    QString radio_host;
    quint16 radio_port = 0;
    bool loop = false;
    std::optional<Pacing> pacing;  // unset: by the kind of input
    std::optional<double> frequency_hz;
    std::optional<double> gain_db;
    IqSpectrumSettings spectrum;

    // Adds every option (and --help) to the parser.
    static void add_to(QCommandLineParser& parser);
    // Reads the parsed options; returns an error text, empty when all are good.
    QString read(const QCommandLineParser& parser);
};
