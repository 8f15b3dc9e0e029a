#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <vector>

#include "tools/demo_spectrum.h"

class QTcpServer;
class QTcpSocket;

// Sends the frames of a DemoSpectrum to every connected client at a steady
// rate. The same frame goes to all; a client whose unsent bytes exceed
// max_pending_frames frames misses frames until it catches up, so a stalled
// reader never makes the server's memory grow. Whole frames are always sent,
// so each client sees an unbroken sequence of aligned frames.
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
    void finished();

  private:
    struct Client {
        QTcpSocket* socket;
        QString name;
        bool lagging = false;
        qint64 sent = 0;     // frames handed to the socket
        qint64 skipped = 0;  // frames missed while lagging
    };

    void accept_clients();
    void drop_client(QTcpSocket* socket);
    void send_frame();
    void check_finished();

    DemoSpectrum spectrum_;
    double frames_per_second_;
    QElapsedTimer clock_;  // since start()
    qint64 frames_made_ = 0;
    qint64 max_pending_bytes_;
    QTcpServer* server_;
    QTimer timer_;
    std::vector<Client> clients_;
    bool finishing_ = false;
};
