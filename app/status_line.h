// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>

#include "sources/stream_status.h"

class QLabel;
class QStatusBar;
class StreamClient;

// The stream's line in the main window's status bar: the text of a
// StreamStatus, fed from the stream client and the controller, refreshed
// twice a second while connected. The whole text is also the label's
// tooltip, as a narrow window cuts the line.
class StatusLine : public QObject {
    Q_OBJECT
  public:
    StatusLine(QStatusBar* bar, StreamClient& client, QObject* parent = nullptr);

    QLabel* label() const { return label_; }
    const StreamStatus& status() const { return status_; }
    std::int64_t now_ms() const { return clock_.elapsed(); }

    // The connection's steps, as StreamStatus takes them.
    void connecting(const QString& server, int attempt);
    void connected(int period_ms);
    void failed(const QString& reason);
    void retrying(const QString& why, int attempt, int delay_ms);
    void ended(const QString& reason);
    void stopped();
    // A reception tick; see StreamStatus::tick.
    void tick(bool row_shown, int frames_waiting);
    void set_newest_only(bool on);

    void refresh();

  signals:
    // Each new text shown.
    void shown(const QString& text);

  private:
    QLabel* label_;
    StreamClient& client_;
    StreamStatus status_;
    QElapsedTimer clock_;
    QTimer timer_;
};
