#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <vector>

#include "sources/frame_assembler.h"

// The TCP client of the spectrum stream, over IPv4 (a host name resolves to its
// IPv4 address). Connecting and reading never block the interface thread:
// bytes are taken as they arrive and assembled into frames; each reception tick
// takes at most one complete frame. Only a few frames are buffered here; the
// rest waits in the kernel and the server. When the server closes the
// connection, the frames it had sent in full are still handed out, one per
// take_row(), before lost() says the stream has ended.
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

    // Frames of this length from now on (see FrameAssembler::set_bins: the
    // same length keeps everything, a new one finds the next frame's start).
    void set_bins(int bins);

    // Takes the oldest complete frame, decoded and centred, into row (N values).
    // After the server has closed, the call that finds no frame left emits lost().
    bool take_row(std::vector<double>& row);

  signals:
    void connected();
    void failed(const QString& reason);  // the connection could not be made
    void creation_failed();              // the system gave us no socket
    void lost(const QString& reason);    // the server closed it, or a read failed

  private:
    void pump();
    void on_error();
    // The connection ended after it was made: keep what was received, drop the socket.
    void stream_ended(const QString& reason);
    // Lets go of the socket at once; its object goes on the next turn.
    void drop_socket();

    QPointer<QTcpSocket> socket_;
    FrameAssembler assembler_;
    std::vector<std::uint8_t> frame_;
    bool was_connected_ = false;
    // After the end of the stream: bytes the socket held, not yet assembled.
    bool ended_ = false;
    QByteArray tail_;
    QString end_reason_;
};
