#include "tools/demo_broadcaster.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cmath>

#include "common/log.h"

DemoBroadcaster::DemoBroadcaster(int bins, double frames_per_second, int max_pending_frames,
                                 QObject* parent)
    : QObject(parent),
      spectrum_(bins, frames_per_second),
      frames_per_second_(frames_per_second > 0 ? frames_per_second : 10.0),
      max_pending_bytes_(qint64(std::max(max_pending_frames, 1)) * (spectrum_.bins() + 1)),
      server_(new QTcpServer(this)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(std::max(1, int(std::lround(1000.0 / frames_per_second))));
    connect(&timer_, &QTimer::timeout, this, &DemoBroadcaster::send_frame);
    connect(server_, &QTcpServer::newConnection, this, &DemoBroadcaster::accept_clients);
}

DemoBroadcaster::~DemoBroadcaster() {
    stop();
}

QString DemoBroadcaster::listen(const QHostAddress& address, quint16 port) {
    if (server_->listen(address, port)) return {};
    return server_->errorString();
}

QHostAddress DemoBroadcaster::address() const {
    return server_->serverAddress();
}
quint16 DemoBroadcaster::port() const {
    return server_->serverPort();
}

void DemoBroadcaster::start() {
    clock_.start();
    frames_made_ = 0;
    timer_.start();
}

void DemoBroadcaster::stop() {
    timer_.stop();
    server_->close();
    for (Client& c : clients_) {
        c.socket->disconnect(this);
        c.socket->abort();
        c.socket->deleteLater();
    }
    clients_.clear();
}

void DemoBroadcaster::accept_clients() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        const QString name =
            socket->peerAddress().toString() + ':' + QString::number(socket->peerPort());
        clients_.push_back({socket, name});
        log_line("Client connected: " + name);
        // The server only sends; whatever a client writes is thrown away.
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        // Queued, so that the client list never changes while send_frame walks it.
        connect(
            socket, &QTcpSocket::disconnected, this, [this, socket] { drop_client(socket); },
            Qt::QueuedConnection);
        connect(
            socket, &QTcpSocket::errorOccurred, this, [this, socket] { drop_client(socket); },
            Qt::QueuedConnection);
    }
}

void DemoBroadcaster::drop_client(QTcpSocket* socket) {
    const auto it = std::find_if(clients_.begin(), clients_.end(),
                                 [socket](const Client& c) { return c.socket == socket; });
    if (it == clients_.end()) return;  // disconnected and errorOccurred may both come
    // The counts let a benchmark tell how far a viewer fell behind the stream.
    log_line(QStringLiteral("Client disconnected: %1 (frames sent %2, skipped %3)")
                 .arg(it->name)
                 .arg(it->sent)
                 .arg(it->skipped));
    clients_.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
    check_finished();
}

void DemoBroadcaster::finish() {
    finishing_ = true;
    timer_.stop();
    server_->close();
    // Each socket writes what it has queued before it closes; disconnected() drops it.
    for (const Client& c : clients_) c.socket->disconnectFromHost();
    check_finished();
}

void DemoBroadcaster::check_finished() {
    if (finishing_ && clients_.empty())
        QMetaObject::invokeMethod(this, &DemoBroadcaster::finished, Qt::QueuedConnection);
}

void DemoBroadcaster::send_frame() {
    // The frames due by the clock, not one per tick: Qt delivers a late tick
    // once, however many fell due, and a whole millisecond interval cannot
    // hold every rate, so counting ticks would send fewer frames than asked
    // (490 of 500 per second here). After a stall of more than a second the
    // older frames are given up rather than sent in one burst.
    const auto due = qint64(double(clock_.nsecsElapsed()) * frames_per_second_ / 1e9);
    const qint64 burst = std::max<qint64>(1, qint64(std::ceil(frames_per_second_)));
    if (due - frames_made_ > burst) frames_made_ = due - burst;
    for (; frames_made_ < due; ++frames_made_) {
        const auto& frame = spectrum_.next_frame();
        // A real copy, shared by all clients: a socket may keep a reference to
        // the array in its write queue, so it must not alias the generator's buffer.
        broadcast(QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size())));
    }
}

void DemoBroadcaster::broadcast(const QByteArray& bytes) {
    if (finishing_) return;
    for (Client& c : clients_) {
        if (c.socket->state() != QAbstractSocket::ConnectedState) continue;
        const bool lagging = c.socket->bytesToWrite() > max_pending_bytes_;
        if (lagging != c.lagging) {
            c.lagging = lagging;
            log_line((lagging ? "Client too slow, skipping frames: " : "Client caught up: ") +
                     c.name);
        }
        if (lagging) {
            ++c.skipped;
        } else {
            c.socket->write(bytes);
            ++c.sent;
        }
    }
}
