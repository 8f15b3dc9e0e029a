// SPDX-License-Identifier: GPL-3.0-or-later
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {
constexpr int poll_ms = 20;  // how often a waiting server looks at its stop flag
}

bool LoopbackServer::Peer::stopping() const {
    return stop_;
}

bool LoopbackServer::Peer::send(const QByteArray& bytes) {
    return send(bytes.constData(), bytes.size());
}

bool LoopbackServer::Peer::send(const char* data, std::int64_t size) {
    while (size > 0) {
        // Looked at before each poll, so a client that stops reading delays stop_serving() by
        // about one poll_ms at most.
        if (stop_) return false;
        pollfd p{fd_, POLLOUT, 0};
        const int ready = ::poll(&p, 1, poll_ms);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        if (p.revents & (POLLERR | POLLHUP)) return false;
        // MSG_NOSIGNAL turns a broken connection into an error return; SIGPIPE would by default
        // end the whole test process. The kernel may take fewer bytes than offered, hence the
        // advance below.
        const ssize_t sent = ::send(fd_, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return false;
        }
        data += sent;
        size -= sent;
    }
    return true;
}

void LoopbackServer::Peer::reset() {
    // Lingering switched on with a time of zero makes close() drop unsent data and send RST.
    const linger hard{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd_);
    // Tells serve_one() that the descriptor is already closed; closing its number again could hit
    // a descriptor opened since.
    fd_ = -1;
}

bool LoopbackServer::Peer::wait_closed_by_client(int timeout_ms) {
    char sink[4096];
    for (int waited = 0; waited < timeout_ms; waited += poll_ms) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, poll_ms) <= 0) continue;
        // Data from the client is read and dropped, because recv() reports the end of the stream
        // (0) only once everything before it is consumed. A connection error counts as closed too.
        const ssize_t got = ::recv(fd_, sink, sizeof sink, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
    return false;
}

LoopbackServer::~LoopbackServer() {
    shut_down();
}

bool LoopbackServer::listen(const char* address, std::uint16_t port, int backlog) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return false;
    const int on = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listen_fd_, backlog) != 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
        return false;
    }
    // With port 0 the system picks the port at bind, so the real number is read back here.
    socklen_t len = sizeof a;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    return true;
}

void LoopbackServer::serve_one(Script script) {
    // Waits for an earlier script to finish by itself, without asking it to stop. Assigning to a
    // thread that is still joinable would terminate the program, and the flags must not be cleared
    // under a running script.
    join();
    stop_ = false;
    done_ = false;
    thread_ = std::thread([this, script = std::move(script)] {
        int fd = -1;
        while (!stop_ && fd < 0) {
            pollfd p{listen_fd_, POLLIN, 0};
            if (::poll(&p, 1, poll_ms) > 0)
                fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (fd >= 0) {
            Peer peer(fd, stop_);
            script(peer);
            if (peer.fd_ >= 0) ::close(peer.fd_);
        }
        // Also set when serving was stopped before a client came, so it does not prove that the
        // script ran.
        done_ = true;
    });
}

void LoopbackServer::join() {
    if (thread_.joinable()) thread_.join();
}

void LoopbackServer::stop_serving() {
    stop_ = true;
    join();
}

void LoopbackServer::shut_down() {
    // The thread polls listen_fd_, so it must have ended before the descriptor is closed.
    stop_serving();
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
}
