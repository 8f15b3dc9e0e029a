// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/log.h"

#include <cstdio>

namespace {
// Writes each line to stdout in the local 8-bit encoding, flushes it, then hands the original text
// to the sink if one is set.
LogSink& sink() {
    static LogSink s;
    return s;
}
}  // namespace

void log_line(const QString& line) {
    const QByteArray bytes = line.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (sink()) sink()(line);
}

void set_log_sink(LogSink s) {
    sink() = std::move(s);
}
