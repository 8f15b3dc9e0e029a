// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>
#include <vector>

#include "tools/demo_spectrum.h"

class QTcpServer;
class QTcpSocket;

// Sends the frames of a DemoSpectrum to every connected client at a steady
// rate. The same frame goes to all. A client that reads slower than frames
// come falls behind by a few frames at most: the kernel is given a frame for
// it only once it has sent the previous one, and of the frames waiting
// meanwhile only the newest max_pending_frames are kept, older ones are
// skipped. So a slow reader gets recent spectra instead of an ever older
// backlog, and never makes the server's memory grow. Whole frames are always
// sent, so each client sees an unbroken sequence of aligned frames.
class DemoBroadcaster : public QObject {
    Q_OBJECT
  public:
    DemoBroadcaster(int bins, double frames_per_second, int max_pending_frames,
                    QObject* parent = nullptr);
    ~DemoBroadcaster() override;

    // Returns an error text, empty on success. Port 0 picks a free port.
    QString listen(const QHostAddress& address, quint16 port);
    QHostAddress address() const;
    quint16 port() const;

    void start();  // the synthetic spectrum at its frame rate
    void stop();   // closes the listener and every client

    // Sends one frame (sync byte and N code bytes) to every client that keeps up;
    // for frames made elsewhere than the synthetic spectrum.
    void broadcast(const QByteArray& frame);
    // Stops listening and closes each client once its unsent frames are out;
    // finished() follows when every client is gone.
    void finish();

  signals:
    void client_connected();
    void finished();

  private:
    struct Client {
        QTcpSocket* socket = nullptr;
        QString name;
        std::deque<QByteArray> waiting;  // whole frames not yet given to the socket, oldest first
        bool lagging = false;
        bool sending = false;  // inside send_waiting(), which a flush may re-enter
        qint64 sent = 0;       // frames handed to the socket
        qint64 skipped = 0;    // frames dropped from the waiting queue
    };

    void accept_clients();
    void drop_client(QTcpSocket* socket);
    void send_frame();
    void send_waiting(Client& client);
    void check_finished();

    DemoSpectrum spectrum_;
    double frames_per_second_;
    QElapsedTimer clock_;  // since start()
    qint64 frames_made_ = 0;
    size_t max_pending_frames_;
    QTcpServer* server_;
    QTimer timer_;
    QTimer retry_;                                  // frames wait for a full window to open
    std::vector<std::unique_ptr<Client>> clients_;  // stable addresses for the socket handlers
    bool finishing_ = false;
};
