// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The demo server executable run by a test: on a free port, its output kept.
#include <QDeadlineTimer>
#include <QProcess>

#ifndef LUMARIS_DEMO_SERVER
#error "LUMARIS_DEMO_SERVER must name the server executable"
#endif

struct ServerProcess {
    QProcess process;
    quint16 port = 0;
    QByteArray output;

    // Starts it with --port 0 and reads the port from its first line.
    bool start(const QStringList& args) {
        process.start(LUMARIS_DEMO_SERVER, QStringList{"--port", "0"} + args);
        if (!process.waitForStarted(5000)) return false;
        while (!output.contains('\n')) {
            if (!process.waitForReadyRead(5000)) return false;
            output += process.readAllStandardOutput();
        }
        const QByteArray line = output.left(output.indexOf('\n'));
        if (!line.startsWith("Listening on 127.0.0.1:")) return false;
        port = quint16(line.mid(line.indexOf(':') + 1).split(' ').first().toUInt());
        return port != 0;
    }
    // Waits until text has appeared the given number of times in the output,
    // keeping the caller's event loop running.
    bool wait_for_output(const QByteArray& text, int times = 1, int ms = 10000) {
        QDeadlineTimer deadline(ms);
        while (output.count(text) < times) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            process.waitForReadyRead(20);
            output += process.readAllStandardOutput();
        }
        return true;
    }
    ~ServerProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};
