// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/status_line.h"

#include <QLabel>
#include <QStatusBar>

#include "sources/stream_client.h"

// Keeps a status bar label in step with the stream by feeding events into a text model and asking
// it for the current wording. Connections, frame arrivals and ticks are stamped from one clock,
// started here and never restarted, so their times can be compared. Arrivals and ticks change only
// the model; the label follows at the next refresh, which comes from a connection step, a mode
// change or the half-second timer. That timer is started on connecting successfully and stopped on
// failure, retry, end or stop.
StatusLine::StatusLine(QStatusBar* bar, StreamClient& client, QObject* parent)
    : QObject(parent), label_(new QLabel(bar)), client_(client) {
    label_->setObjectName(QStringLiteral("stream_status_label"));
    // The window's width is not the line's to set: a long text is cut.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label_->setMinimumWidth(1);
    bar->addWidget(label_, 1);
    clock_.start();
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, &StatusLine::refresh);
    connect(&client_, &StreamClient::frames_arrived, this, [this](int count, bool unhindered) {
        status_.frames_arrived(now_ms(), count, unhindered);
    });
}

void StatusLine::connecting(const QString& server, int attempt) {
    status_.connecting(server, attempt);
    refresh();
}

void StatusLine::connected(int period_ms) {
    status_.connected(now_ms(), period_ms);
    // Taken from the client, so the model has its current mode even if nobody called
    // set_newest_only here.
    status_.set_newest_only(client_.newest_only());
    timer_.start();
    refresh();
}

void StatusLine::failed(const QString& reason) {
    timer_.stop();
    status_.failed(reason);
    refresh();
}

void StatusLine::retrying(const QString& why, int attempt, int delay_ms) {
    timer_.stop();
    status_.retrying(why, attempt, delay_ms);
    refresh();
}

void StatusLine::ended(const QString& reason) {
    timer_.stop();
    status_.ended(reason);
    refresh();
}

void StatusLine::stopped() {
    timer_.stop();
    status_.stopped();
    refresh();
}

void StatusLine::tick(bool row_shown, int frames_waiting) {
    status_.tick(now_ms(), row_shown, frames_waiting);
}

void StatusLine::set_newest_only(bool on) {
    status_.set_newest_only(on);
    refresh();
}

void StatusLine::refresh() {
    status_.set_lengths(client_.bins(), client_.server_bins());
    const QString text = status_.text(now_ms());
    // An unchanged text stops here, so listeners to shown hear of changes and not of every timer
    // beat.
    if (text == label_->text()) return;
    label_->setText(text);
    label_->setToolTip(text);
    emit shown(text);
}
