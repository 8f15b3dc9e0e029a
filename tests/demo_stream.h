// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The demo server's byte stream as a test reads it: whole frames of the sync
// byte and N code bytes, back to back.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QTcpSocket>
#include <cstdint>
#include <vector>

namespace demo_stream {

inline QByteArray read_at_least(QTcpSocket& socket, qint64 size, int ms = 10000) {
    QByteArray bytes;
    QDeadlineTimer deadline(ms);
    while (bytes.size() < size && !deadline.hasExpired()) {
        socket.waitForReadyRead(100);
        bytes += socket.readAll();
    }
    return bytes;
}

// The stream must start on a frame and carry whole frames back to back.
// Code bytes may be 127 too, so only every (N+1)-th byte is looked at.
inline QString misaligned(const QByteArray& bytes, int bins) {
    for (qsizetype i = 0; i < bytes.size(); i += bins + 1)
        if (quint8(bytes[i]) != 127) return QString("byte %1 is %2").arg(i).arg(quint8(bytes[i]));
    return {};
}

using Frames = std::vector<std::vector<std::uint8_t>>;

inline Frames split_frames(const QByteArray& bytes, int bins) {
    Frames frames;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    for (qsizetype at = 0; at + bins + 1 <= bytes.size(); at += bins + 1)
        frames.emplace_back(data + at, data + at + bins + 1);
    return frames;
}

}  // namespace demo_stream
