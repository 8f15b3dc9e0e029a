// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;

// Makes SIGINT and SIGTERM end the event loop of app with exit code 0 (the
// handler only writes to a pipe; the quit happens on the event loop), and
// ignores SIGPIPE so a client that goes away cannot kill the process.
// Returns false if the pipe could not be set up.
bool quit_on_signal(QCoreApplication& app);
