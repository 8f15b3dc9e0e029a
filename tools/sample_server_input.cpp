// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/sample_server_input.h"

#include "common/log.h"
#include "tools/sample_server_protocol.h"

SampleServerInput::SampleServerInput(const QString& host, quint16 port, const QByteArray& commands,
                                     QObject* parent)
    : SampleInput(parent), host_(host), port_(port), commands_(commands) {
    // 1 MiB holds 524288 cu8 samples, about 0.22 s at 2400000 samples per second.
    socket_.setReadBufferSize(1 << 20);
    connect(&socket_, &QTcpSocket::readyRead, this, &SampleServerInput::on_ready_read);
    const auto closed = [this] {
        end(QString("Sample server %1:%2 closed the connection").arg(host_).arg(port_));
    };
    connect(&socket_, &QTcpSocket::disconnected, this, closed);
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this, closed](auto error) {
        // A close by the server raises both errorOccurred and disconnected; both lead to the same
        // text.
        if (error == QAbstractSocket::RemoteHostClosedError) return closed();
        end(QString("Sample server %1:%2: %3").arg(host_).arg(port_).arg(socket_.errorString()));
    });
}

void SampleServerInput::open() {
    socket_.connectToHost(host_, port_);
}

void SampleServerInput::end(const QString& error) {
    // The first reason wins: later signals neither replace the error text nor emit ready() again.
    if (ended_) return;
    ended_ = true;
    error_ = error;
    emit ready();
}

void SampleServerInput::on_ready_read() {
    if (!streaming_) {
        // The header may come in pieces. Only the missing bytes are taken (after 5 bytes, at most
        // 7 more), so the samples behind it stay in the socket for read().
        header_ += socket_.read(sample_server::kHeaderSize - header_.size());
        if (header_.size() < sample_server::kHeaderSize) return;
        const auto header = sample_server::parse_header(header_);
        if (!header) {
            // end() must come before abort(), which can emit disconnected; its handler would
            // otherwise record a closed connection as the reason.
            end(QString("%1:%2 is not a sample server (no RTL0 header)").arg(host_).arg(port_));
            socket_.abort();
            return;
        }
        log_line(QString("Sample server %1:%2: tuner %3, %4 gain steps")
                     .arg(host_)
                     .arg(port_)
                     .arg(sample_server::tuner_name(header->tuner_type))
                     .arg(header->gain_count));
        socket_.write(commands_);
        streaming_ = true;
    }
    // The data that completed the header may already hold samples, so they are announced now
    // rather than at the next readyRead.
    if (socket_.bytesAvailable() > 0) emit ready();
}

qint64 SampleServerInput::read(char* data, qint64 max) {
    // Reading before the header is complete would take its bytes away from on_ready_read().
    if (!streaming_) return 0;
    const qint64 n = socket_.read(data, max);
    // The socket's -1 for an error becomes 0, as SampleInput::read() promises.
    return n > 0 ? n : 0;
}

bool SampleServerInput::at_end() const {
    // Samples that came before the end are still taken; anything else is not.
    return ended_ && (!streaming_ || socket_.bytesAvailable() == 0);
}
