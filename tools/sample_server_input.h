// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QTcpSocket>

#include "tools/sample_input.h"

// cu8 samples from an SDR sample server over TCP (see sample_server_protocol.h).
// After the header it sends the commands it was given (tuning, sample rate,
// gain). Qt's read buffer is bounded, so a reader that falls behind holds the
// server back through TCP instead of filling memory.
class SampleServerInput : public SampleInput {
    Q_OBJECT
  public:
    SampleServerInput(const QString& host, quint16 port, const QByteArray& commands,
                      QObject* parent = nullptr);

    void open();

    qint64 read(char* data, qint64 max) override;
    bool at_end() const override;
    QString error() const override { return error_; }

  private:
    void on_ready_read();
    void end(const QString& error);

    QString host_;
    quint16 port_;
    QByteArray commands_;
    QTcpSocket socket_;
    QByteArray header_;
    bool streaming_ = false;
    bool ended_ = false;
    QString error_;
};
