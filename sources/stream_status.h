// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <optional>

// What the status line says about the stream: how the connection goes, the
// frames received and the rows shown per second, whether the display has
// fallen behind the stream and which sampling period would keep up, a server
// whose frames have another length than the viewer's N, and why a
// connection failed or ended. It is fed events with their times (ms of a
// steady clock) and holds no widget; the window only shows text().
class StreamStatus {
  public:
    // --- the connection
    // attempt 0 is the user's Connect; 1, 2, ... are automatic ones.
    void connecting(const QString& server, int attempt = 0);
    void connected(std::int64_t now_ms, int period_ms);
    void failed(const QString& reason);
    // The connection went (why) and attempt number `attempt` follows in delay_ms.
    void retrying(const QString& why, int attempt, int delay_ms);
    void ended(const QString& reason);
    void stopped();

    // --- while connected
    // Whole frames came in; unhindered unless they had waited for room in
    // the viewer (then their timing says nothing of the server's rate).
    void frames_arrived(std::int64_t now_ms, int count, bool unhindered);
    // A reception tick: whether it showed a row, and the whole frames still
    // waiting after it.
    void tick(std::int64_t now_ms, bool row_shown, int frames_waiting);
    void set_newest_only(bool on) { newest_only_ = on; }
    // The viewer's N and the server's frame length as its bytes show it.
    void set_lengths(int bins, std::optional<int> server_bins);

    QString text(std::int64_t now_ms) const;

    // The wait before automatic connection attempt n (1, 2, ...): short at
    // first, then doubling, at most a few seconds.
    static int retry_delay_ms(int attempt);

    // --- the figures behind the text
    double received_per_s(std::int64_t now_ms) const;
    double shown_per_s(std::int64_t now_ms) const;
    // Frames per second the server sends, from the frames that did not wait
    // (three at least).
    std::optional<double> server_rate() const;
    // Frames waited at every tick of the last second (and at least three).
    bool behind(std::int64_t now_ms) const;

  private:
    enum class State { idle, connecting, connected, failed, retrying, ended };
    struct Tick {
        std::int64_t at;
        int waiting;
    };
    struct Span {  // frames that came in over a time without waiting
        std::int64_t ms;
        int frames;
    };

    void forget_stream();
    double per_s(const std::deque<std::int64_t>& times, std::int64_t now_ms) const;
    QString connected_text(std::int64_t now_ms) const;

    State state_ = State::idle;
    QString server_, reason_;
    int attempt_ = 0, delay_ms_ = 0;

    std::int64_t connected_at_ = 0;
    int period_ms_ = 1000;
    bool newest_only_ = false;
    int bins_ = 0;
    std::optional<int> server_bins_;
    std::deque<std::int64_t> arrivals_, rows_;
    std::deque<Tick> ticks_;
    std::deque<Span> spans_;
    std::optional<std::int64_t> last_arrival_;
};
