// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <cstdint>
#include <optional>
#include <vector>

#include "sources/frame_assembler.h"
#include "sources/frame_length_probe.h"

// The TCP client of the spectrum stream, over IPv4 (a host name resolves to its
// IPv4 address). Connecting and reading never block the interface thread:
// bytes are taken as they arrive and assembled into frames; each reception tick
// takes at most one complete frame. Only a few frames are buffered here, and
// the socket's receive buffer is kept to about two frames, so a server that
// sends faster than the ticks take is held back by TCP flow control instead
// of filling the kernel's buffers with minutes of stream. When the server
// closes the connection, the frames it had sent in full are still handed out,
// one per take_row(), before lost() says the stream has ended.
//
// With newest_only, every byte is read as it arrives and only the newest
// whole frame is kept: the stream is never held back, and take_row() gives
// the newest frame.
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
    int bins() const { return assembler_.bins(); }
    void set_newest_only(bool on);
    bool newest_only() const { return assembler_.newest_only(); }

    // The receive buffer asked of the system for frames of this length,
    // before connecting (the window offered to the server is set then).
    static int receive_buffer_bytes(int bins);

    // Whole frames still waiting here after a take_row().
    int waiting_frames() const { return assembler_.queued_frames(); }
    // Frames passed over in newest-frame-only mode, since the start.
    std::uint64_t frames_dropped() const { return assembler_.dropped(); }
    // The server's frame length as its bytes show it, once known.
    std::optional<int> server_bins() const { return probe_.server_bins(); }

    // Takes the oldest complete frame, decoded and centred, into row (N values).
    // After the server has closed, the call that finds no frame left emits lost().
    bool take_row(std::vector<double>& row);

  signals:
    void connected();
    void failed(const QString& reason);  // the connection could not be made
    void creation_failed();              // the system gave us no socket
    void lost(const QString& reason);    // the server closed it, or a read failed
    // A frame's worth of bytes (or several) came in; unhindered unless they
    // had waited in the system for room here (then their timing tells nothing
    // of the server's rate).
    void frames_arrived(int count, bool unhindered);

  private:
    void pump();
    void note_arrivals(qint64 bytes);
    void on_error();
    // The connection ended after it was made: keep what was received, drop the socket.
    void stream_ended(const QString& reason);
    // Lets go of the socket at once; its object goes on the next turn.
    void drop_socket();

    QPointer<QTcpSocket> socket_;
    FrameAssembler assembler_;
    FrameLengthProbe probe_;
    // Bytes may have waited since the last look (left in Qt's buffer, Qt's
    // buffer full, or more in the system's): the server is being held back.
    bool held_ = false;
    qint64 left_in_socket_ = 0;  // in Qt's buffer at the last look
    qint64 bytes_in_ = 0;        // taken from the system since Connect (or a new N)
    std::vector<std::uint8_t> frame_;
    bool was_connected_ = false;
    // After the end of the stream: bytes the socket held, not yet assembled.
    bool ended_ = false;
    QByteArray tail_;
    QString end_reason_;
};
