#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <vector>

#include "sources/frame_assembler.h"

// The TCP client of the spectrum stream. Connecting and reading never block
// the interface thread: bytes are taken as they arrive and assembled into
// frames; each reception tick takes at most one complete frame. Only a few
// frames are buffered here; the rest waits in the kernel and the server.
class StreamClient : public QObject {
    Q_OBJECT
  public:
    explicit StreamClient(QObject* parent = nullptr);
    ~StreamClient() override;

    // Starts connecting to host and port; the result comes as connected() or
    // failed(). A port text that is not an integer in 0 ... 65535 fails at once.
    void open(const QString& host, const QString& port_text, int bins);
    // Closes the socket (or abandons a connection attempt); no signal follows.
    void close();

    bool is_open() const { return !socket_.isNull(); }
    QTcpSocket* socket() const { return socket_; }

    // Frames of the new length from now on; partial frames of the old one are dropped.
    void set_bins(int bins);

    // Takes the oldest complete frame, decoded and centred, into row (N values).
    bool take_row(std::vector<double>& row);

  signals:
    void connected();
    void failed(const QString& reason);  // the connection could not be made
    void creation_failed();              // the system gave us no socket
    void lost(const QString& reason);    // the server closed it, or a read failed

  private:
    void pump();
    void on_error();

    QPointer<QTcpSocket> socket_;
    FrameAssembler assembler_;
    std::vector<std::uint8_t> frame_;
    bool was_connected_ = false;
};
