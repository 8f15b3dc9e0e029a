// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

// Plain log lines on standard output, flushed at once so they are seen
// even when stdout is a pipe.
void log_line(const QString& line);

// Tests may watch the log as well; the line still goes to stdout.
using LogSink = std::function<void(const QString&)>;
void set_log_sink(LogSink sink);
