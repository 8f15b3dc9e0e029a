#include "sources/stream_client.h"

#include <QTcpSocket>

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
    set_bins(bins);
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
    tail_.clear();
    end_reason_.clear();
    assembler_.clear();
}

void StreamClient::stream_ended(const QString& reason) {
    if (!socket_) return;
    // Bounded by the socket's read buffer: two frames.
    tail_ = socket_->readAll();
    drop_socket();
    ended_ = true;
    end_reason_ = reason;
}

void StreamClient::set_bins(int bins) {
    assembler_.set_bins(bins);
    // Bounded in-process buffering: when two frames wait, Qt stops reading and
    // TCP flow control holds the server back.
    if (socket_) socket_->setReadBufferSize(qint64(bins + 1) * 2);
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
        tail_.remove(0, used);
        return;
    }
    if (!socket_) return;
    char chunk[16384];
    for (;;) {
        const qint64 want = std::min<qint64>(assembler_.wanted(), qint64(sizeof chunk));
        if (want <= 0) return;
        const qint64 got = socket_->read(chunk, want);
        if (got <= 0) return;
        assembler_.feed(chunk, got);
    }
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
