// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/demo_broadcaster.h"

#include <sys/ioctl.h>
#if __has_include(<linux/sockios.h>)
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "common/log.h"

namespace {
// Whether the kernel should take another frame for the socket: when all it
// was given has gone out, or when the client's receive window has room for
// the frame after what the kernel still holds unsent. When the window is
// full the client is not keeping up, and a frame given to the kernel then
// would wait there, in order, behind the others, where no newer one can
// replace it. (Bytes sent and not yet acknowledged do not count: they have
// left, and the client may delay its acknowledgement for tens of ms.)
bool kernel_can_send(const QTcpSocket& socket, qint64 frame_bytes) {
#if defined(SIOCOUTQ) && defined(SIOCOUTQNSD)
    const int fd = int(socket.socketDescriptor());
    int queued = 0;  // sent but not acknowledged, and not sent
    int unsent = 0;
    if (::ioctl(fd, SIOCOUTQ, &queued) != 0 || ::ioctl(fd, SIOCOUTQNSD, &unsent) != 0) return true;
    if (unsent == 0) return true;
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd)
        return false;  // an older kernel: one frame at a time
    const qint64 in_flight = queued - unsent;
    return unsent + frame_bytes <= qint64(info.tcpi_snd_wnd) - in_flight;
#else
    (void)socket;
    (void)frame_bytes;
    return true;
#endif
}
}  // namespace

DemoBroadcaster::DemoBroadcaster(int bins, double frames_per_second, int max_pending_frames,
                                 QObject* parent)
    : QObject(parent),
      spectrum_(bins, frames_per_second),
      frames_per_second_(frames_per_second > 0 ? frames_per_second : 10.0),
      max_pending_frames_(size_t(std::max(max_pending_frames, 1))),
      server_(new QTcpServer(this)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(std::max(1, int(std::lround(1000.0 / frames_per_second))));
    connect(&timer_, &QTimer::timeout, this, &DemoBroadcaster::send_frame);
    // The kernel says nothing when a full window opens again; at a low frame
    // rate, or while the input pauses, the next broadcast could be long in coming.
    retry_.setInterval(20);
    connect(&retry_, &QTimer::timeout, this, [this] {
        bool held = false;
        for (const auto& c : clients_) {
            send_waiting(*c);
            held = held || !c->waiting.empty();
        }
        if (!held) retry_.stop();
    });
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
    retry_.stop();
    server_->close();
    for (const auto& c : clients_) {
        c->socket->disconnect(this);
        c->socket->abort();
        c->socket->deleteLater();
    }
    clients_.clear();
}

void DemoBroadcaster::accept_clients() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        const QString name =
            socket->peerAddress().toString() + ':' + QString::number(socket->peerPort());
        // Each write is a whole frame: on its way at once, not held back to fill
        // a segment (a frame held back would also hold back the next one).
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* client = clients_.emplace_back(std::make_unique<Client>()).get();
        client->socket = socket;
        client->name = name;
        log_line("Client connected: " + name);
        // The server only sends; whatever a client writes is thrown away.
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        // Room in the kernel's buffer: the next waiting frame can go.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, client] { send_waiting(*client); });
        // Queued, so that the client list never changes while send_frame walks it.
        connect(
            socket, &QTcpSocket::disconnected, this, [this, socket] { drop_client(socket); },
            Qt::QueuedConnection);
        connect(
            socket, &QTcpSocket::errorOccurred, this, [this, socket] { drop_client(socket); },
            Qt::QueuedConnection);
        emit client_connected();
    }
}

void DemoBroadcaster::drop_client(QTcpSocket* socket) {
    const auto it =
        std::find_if(clients_.begin(), clients_.end(),
                     [socket](const std::unique_ptr<Client>& c) { return c->socket == socket; });
    if (it == clients_.end()) return;  // disconnected and errorOccurred may both come
    // Frames still waiting never reach it: sent and skipped add up to all it was given.
    (*it)->skipped += qint64((*it)->waiting.size());
    // The counts let a benchmark tell how far a viewer fell behind the stream.
    log_line(QStringLiteral("Client disconnected: %1 (frames sent %2, skipped %3)")
                 .arg((*it)->name)
                 .arg((*it)->sent)
                 .arg((*it)->skipped));
    clients_.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
    check_finished();
}

void DemoBroadcaster::finish() {
    finishing_ = true;
    timer_.stop();
    retry_.stop();
    server_->close();
    // Each client gets its waiting frames: the socket writes what it holds
    // before it closes, and disconnected() drops the client.
    for (const auto& c : clients_) {
        for (const QByteArray& frame : c->waiting) c->socket->write(frame);
        c->sent += qint64(c->waiting.size());
        c->waiting.clear();
        c->socket->disconnectFromHost();
    }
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
    for (const auto& c : clients_) {
        if (c->socket->state() != QAbstractSocket::ConnectedState) continue;
        c->waiting.push_back(bytes);
        if (c->waiting.size() > max_pending_frames_) {
            // The newest frames are the ones worth showing: the oldest waiting one goes.
            c->waiting.pop_front();
            ++c->skipped;
            if (!c->lagging) {
                c->lagging = true;
                log_line("Client too slow, skipping frames: " + c->name);
            }
        }
        send_waiting(*c);
    }
}

void DemoBroadcaster::send_waiting(Client& c) {
    if (c.sending) return;
    c.sending = true;
    // One whole frame at a time, and only when the socket has passed all it
    // held to the kernel and the kernel can send the frame at once: for a
    // client that does not keep up, frames then wait in c.waiting, where newer
    // ones replace them, not in the kernel's send buffer, which would keep
    // megabytes of them in order, each older than the last. A client that
    // keeps up has room in its window, so it misses none. The flush hands the
    // frame over now rather than at the next turn of the event loop, so a
    // burst of frames never piles up here. Once a full window opens, the next
    // frame goes with the next broadcast, or with the socket's bytesWritten()
    // for the rest of a frame.
    while (!c.waiting.empty() && c.socket->state() == QAbstractSocket::ConnectedState &&
           c.socket->bytesToWrite() == 0 && kernel_can_send(*c.socket, c.waiting.front().size())) {
        c.socket->write(c.waiting.front());
        c.waiting.pop_front();
        ++c.sent;
        c.socket->flush();
    }
    c.sending = false;
    if (!c.waiting.empty() && c.socket->bytesToWrite() == 0 && !retry_.isActive()) retry_.start();
    if (c.lagging && c.waiting.empty() && c.socket->bytesToWrite() == 0) {
        c.lagging = false;
        log_line("Client caught up: " + c.name);
    }
}
