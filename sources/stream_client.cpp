// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/stream_client.h"

#include <sys/ioctl.h>
#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>
#include <limits>

#include "common/number_text.h"
#include "sources/spectrum_decoder.h"

namespace {
constexpr int kQueuedFrames = 4;
}

StreamClient::StreamClient(QObject* parent) : QObject(parent), assembler_(1024, kQueuedFrames) {}

StreamClient::~StreamClient() {
    close();
}

void StreamClient::open(const QString& host, const QString& port_text, int bins) {
    close();
    const auto port = read_integer(port_text);
    if (!port || *port < 0 || *port > 65535) {
        emit failed(QStringLiteral("Invalid port: %1").arg(port_text));
        return;
    }
    auto* socket = new QTcpSocket(this);
    socket_ = socket;
    was_connected_ = false;
    probe_.clear();
    set_bins(bins);
    // Bound first, so that the socket exists and its receive buffer can be
    // set before the connection is made: left to itself the system grows it
    // to megabytes (thousands of frames) for a reader that keeps up, and a
    // reader that falls behind then shows a stream minutes old.
    if (socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                receive_buffer_bytes(bins));
    connect(socket, &QTcpSocket::connected, this, [this] {
        was_connected_ = true;
        emit connected();
    });
    connect(socket, &QTcpSocket::readyRead, this, &StreamClient::pump);
    connect(socket, &QTcpSocket::errorOccurred, this, &StreamClient::on_error);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (was_connected_) stream_ended(QStringLiteral("The server closed the connection"));
    });
    socket->connectToHost(host, quint16(*port), QIODevice::ReadOnly, QAbstractSocket::IPv4Protocol);
}

void StreamClient::drop_socket() {
    if (!socket_) return;
    QTcpSocket* s = socket_;
    socket_.clear();
    s->disconnect(this);
    s->abort();
    s->deleteLater();
}

void StreamClient::close() {
    drop_socket();
    was_connected_ = false;
    ended_ = false;
    held_ = false;
    left_in_socket_ = 0;
    bytes_in_ = 0;
    tail_.clear();
    end_reason_.clear();
    assembler_.clear();
    probe_.clear();
}

void StreamClient::stream_ended(const QString& reason) {
    if (!socket_) return;
    // Bounded by the socket's read buffer: two frames.
    tail_ = socket_->readAll();
    drop_socket();
    ended_ = true;
    end_reason_ = reason;
}

int StreamClient::receive_buffer_bytes(int bins) {
    // Two frames: room for the next frame while one is being read, which keeps
    // N 65 536 at 100 frames/s flowing. The system keeps at least its own
    // minimum (a few kilobytes) and at most its maximum (net.core.rmem_max).
    const qint64 two_frames = 2 * (qint64(std::max(bins, 1)) + 1);
    return int(std::min<qint64>(two_frames, std::numeric_limits<int>::max() / 2));
}

void StreamClient::set_newest_only(bool on) {
    assembler_.set_newest_only(on);
    pump();  // reading may go on now
}

void StreamClient::set_bins(int bins) {
    if (bins != assembler_.bins()) bytes_in_ = 0;  // counted in frames of the new length
    assembler_.set_bins(bins);
    if (bins != probe_.bins()) probe_.set_bins(bins);
    // Bounded in-process buffering: when two frames wait, Qt stops reading and
    // TCP flow control holds the server back.
    if (!socket_) return;
    socket_->setReadBufferSize(qint64(bins + 1) * 2);
    // The system's buffer follows a new length too (the window scale agreed
    // at connecting allows any size up to the system's maximum).
    socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                             receive_buffer_bytes(bins));
}

void StreamClient::on_error() {
    if (!socket_) return;
    const QString reason = socket_->errorString();
    if (was_connected_) {
        stream_ended(reason);
        return;
    }
    const auto error = socket_->error();
    close();
    if (error == QAbstractSocket::SocketResourceError ||
        error == QAbstractSocket::UnsupportedSocketOperationError)
        emit creation_failed();
    emit failed(reason);
}

void StreamClient::pump() {
    if (ended_) {
        const qint64 used = assembler_.feed(tail_.constData(), tail_.size());
        probe_.feed(tail_.constData(), used);
        tail_.remove(0, used);
        return;
    }
    if (!socket_) return;
    // What Qt took from the system since the last look came in just now,
    // unless bytes were waiting then (see held_).
    const qint64 available = socket_->bytesAvailable();
    note_arrivals(available - left_in_socket_);
    char chunk[16384];
    for (;;) {
        const qint64 want = std::min<qint64>(assembler_.wanted(), qint64(sizeof chunk));
        if (want <= 0) break;
        const qint64 got = socket_->read(chunk, want);
        if (got <= 0) break;
        probe_.feed(chunk, got);
        assembler_.feed(chunk, got);
    }
    left_in_socket_ = socket_->bytesAvailable();
    // Bytes left here for want of room, a read that filled Qt's buffer, or
    // bytes in the system's buffer: what Qt takes next will have waited.
    int in_system = 0;
    held_ = left_in_socket_ > 0 || available >= socket_->readBufferSize() ||
            (::ioctl(int(socket_->socketDescriptor()), FIONREAD, &in_system) == 0 && in_system > 0);
}

void StreamClient::note_arrivals(qint64 bytes) {
    // Counted in frames of N at the socket rather than as the assembler
    // completes them: while the viewer is behind the assembler's queue is full,
    // and Qt's buffer still sees when the server's frames come.
    if (bytes <= 0) return;
    const qint64 frame = assembler_.bins() + 1;
    const qint64 before = bytes_in_ / frame;
    bytes_in_ += bytes;
    if (const auto frames = int(bytes_in_ / frame - before)) emit frames_arrived(frames, !held_);
}

bool StreamClient::take_row(std::vector<double>& row) {
    pump();
    if (!assembler_.take_frame(frame_)) {
        if (ended_) {
            // Everything received in full has been handed out.
            const QString reason = end_reason_;
            close();
            emit lost(reason);
        }
        return false;
    }
    row.resize(frame_.size());
    decode_spectrum_frame(frame_, row);
    pump();  // room again: take what waits in the socket
    return true;
}
