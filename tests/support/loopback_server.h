// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// A spectrum server for tests, on plain sockets in a thread of its own, so it
// can misbehave freely (send one byte at a time, flood, reset, never accept)
// while the program's event loop runs undisturbed on the main thread.
class LoopbackServer {
  public:
    // One accepted connection, seen from the server's thread.
    class Peer {
      public:
        // Sends all of bytes, waiting while the client's window is full; false
        // when the client is gone or the server is being stopped.
        bool send(const QByteArray& bytes);
        bool send(const char* data, std::int64_t size);
        // Ends the connection with a reset (RST) instead of an orderly close.
        void reset();
        // Waits until the client closes its end; false after timeout_ms.
        bool wait_closed_by_client(int timeout_ms);
        bool stopping() const;

      private:
        friend class LoopbackServer;
        Peer(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}
        int fd_;
        const std::atomic<bool>& stop_;
    };
    using Script = std::function<void(Peer&)>;

    LoopbackServer() = default;
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Listens on address:port (0: any free port); false on failure.
    bool listen(const char* address = "127.0.0.1", std::uint16_t port = 0, int backlog = 16);
    std::uint16_t port() const { return port_; }
    QString port_text() const { return QString::number(port_); }

    // Accepts one connection on the server's thread and runs script on it;
    // the connection is closed when the script returns.
    void serve_one(Script script);
    // Asks the script to stop and waits for it; the server still listens.
    void stop_serving();
    // Stops serving and closes the listening socket.
    void shut_down();

    bool script_done() const { return done_; }

  private:
    void join();

    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
};
