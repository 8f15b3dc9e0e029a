// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/stream_status.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/main_window_text.h"

namespace {
// Rates are counted over the last few seconds.
constexpr std::int64_t kRateWindowMs = 5000;
// Behind: frames waited at every tick of this long (and of three ticks at least).
constexpr std::int64_t kBehindWindowMs = 1000;
constexpr int kBehindTicks = 3;
// The server's rate from the last so many spans of frames that did not wait.
constexpr std::size_t kRateSpans = 20;
// A server slower than this share of the ticks' rate is named.
constexpr double kSlowerShare = 0.8;

QString per_second(double rate) {
    return QString::number(rate, 'f', 1);
}

// Seconds in their shortest form: "0.5", "2".
QString seconds(int ms) {
    return QString::number(ms / 1000.0, 'g', 3);
}
}  // namespace

int StreamStatus::retry_delay_ms(int attempt) {
    return 500 << std::clamp(attempt - 1, 0, 3);  // 0.5, 1, 2, 4, 4, ... s
}

void StreamStatus::forget_stream() {
    arrivals_.clear();
    rows_.clear();
    ticks_.clear();
    spans_.clear();
    last_arrival_.reset();
}

void StreamStatus::connecting(const QString& server, int attempt) {
    state_ = State::connecting;
    server_ = server;
    attempt_ = attempt;
}

void StreamStatus::connected(std::int64_t now_ms, int period_ms) {
    state_ = State::connected;
    connected_at_ = now_ms;
    period_ms_ = std::max(period_ms, 1);
    forget_stream();
}

void StreamStatus::failed(const QString& reason) {
    state_ = State::failed;
    reason_ = reason;
}

void StreamStatus::retrying(const QString& why, int attempt, int delay_ms) {
    state_ = State::retrying;
    reason_ = why;
    attempt_ = attempt;
    delay_ms_ = delay_ms;
}

void StreamStatus::ended(const QString& reason) {
    state_ = State::ended;
    reason_ = reason;
}

void StreamStatus::stopped() {
    state_ = State::idle;
    forget_stream();
}

void StreamStatus::set_lengths(int bins, std::optional<int> server_bins) {
    bins_ = bins;
    server_bins_ = server_bins;
}

void StreamStatus::frames_arrived(std::int64_t now_ms, int count, bool unhindered) {
    if (count <= 0) return;
    for (int i = 0; i < count; ++i) arrivals_.push_back(now_ms);
    while (!arrivals_.empty() && arrivals_.front() <= now_ms - kRateWindowMs) arrivals_.pop_front();
    // Frames that had waited here came when room was made, not when the
    // server sent them; several in one go after a wait count over its length.
    if (unhindered && last_arrival_) {
        spans_.push_back({now_ms - *last_arrival_, count});
        if (spans_.size() > kRateSpans) spans_.pop_front();
    }
    last_arrival_ = now_ms;
}

void StreamStatus::tick(std::int64_t now_ms, bool row_shown, int frames_waiting) {
    if (row_shown) rows_.push_back(now_ms);
    while (!rows_.empty() && rows_.front() <= now_ms - kRateWindowMs) rows_.pop_front();
    ticks_.push_back({now_ms, frames_waiting});
    while (ticks_.size() > std::size_t(kBehindTicks) &&
           ticks_.front().at < now_ms - kBehindWindowMs)
        ticks_.pop_front();
}

double StreamStatus::per_s(const std::deque<std::int64_t>& times, std::int64_t now_ms) const {
    const std::int64_t span = std::min(kRateWindowMs, now_ms - connected_at_);
    if (span <= 0) return 0;
    const auto in_window = std::count_if(
        times.begin(), times.end(), [&](std::int64_t t) { return t > now_ms - kRateWindowMs; });
    return double(in_window) * 1000.0 / double(span);
}

double StreamStatus::received_per_s(std::int64_t now_ms) const {
    return per_s(arrivals_, now_ms);
}

double StreamStatus::shown_per_s(std::int64_t now_ms) const {
    return per_s(rows_, now_ms);
}

std::optional<double> StreamStatus::server_rate() const {
    // The median time per frame: one late arrival (the first after Connect,
    // or one the event loop was slow to see) moves a mean of a few frames a
    // lot, and these are often all there are.
    std::vector<double> ms_per_frame;
    for (const Span& s : spans_)
        ms_per_frame.insert(ms_per_frame.end(), size_t(s.frames), double(s.ms) / s.frames);
    if (ms_per_frame.size() < 3) return std::nullopt;
    const auto middle = ms_per_frame.begin() + ms_per_frame.size() / 2;
    std::nth_element(ms_per_frame.begin(), middle, ms_per_frame.end());
    if (*middle <= 0) return std::nullopt;
    return 1000.0 / *middle;
}

bool StreamStatus::behind(std::int64_t now_ms) const {
    if (state_ != State::connected || int(ticks_.size()) < kBehindTicks) return false;
    // The ticks kept are the last three and those of the last second.
    if (ticks_.back().at < now_ms - std::max<std::int64_t>(kBehindWindowMs, 2 * period_ms_))
        return false;  // no tick lately: nothing to say
    return std::all_of(ticks_.begin(), ticks_.end(), [](const Tick& t) { return t.waiting > 0; });
}

QString StreamStatus::connected_text(std::int64_t now_ms) const {
    // The most important first: a narrow window cuts the end of the line.
    QStringList parts;
    if (server_bins_ && *server_bins_ != bins_)
        parts << tr_main("Spectrum length: the server sends frames of %1 bins; Options has %2")
                     .arg(*server_bins_)
                     .arg(bins_);
    if (now_ms - connected_at_ < std::min(1000, period_ms_) || ticks_.empty()) {
        parts << tr_main("Connected to %1").arg(server_);
        return parts.join(QStringLiteral("; "));
    }
    const std::optional<double> server = server_rate();
    const double ticks_per_s = 1000.0 / period_ms_;
    if (behind(now_ms)) {
        if (server && *server > ticks_per_s * 1.02) {
            // A tenth shorter than the server's interval: measured over a few
            // frames only, and a tick missed while busy is not made up, so
            // only a faster reader catches up again. The rate: about, to
            // two figures.
            const int period = std::max(1, int(std::floor(900.0 / *server)));
            parts << tr_main(
                         "Behind the stream, frames wait at every tick: a sampling period of %1 "
                         "ms or less keeps up (the server sends about %2 frames/s)")
                         .arg(period)
                         .arg(QString::number(*server, 'g', 2));
        } else {
            parts << tr_main(
                "Behind the stream, frames wait at every tick: ticks missed while busy are not "
                "made up (Stop and Connect, or Newest frame only, catch up)");
        }
    }
    parts << (newest_only_ ? tr_main("receiving %1 frames/s, showing the newest %2 per second")
                           : tr_main("receiving %1 frames/s, showing %2 rows/s"))
                 .arg(per_second(received_per_s(now_ms)), per_second(shown_per_s(now_ms)));
    if (!behind(now_ms) && server && *server < ticks_per_s * kSlowerShare)
        parts << tr_main("the server sends a frame about every %1 ms; the sampling period is %2 ms")
                     .arg(std::lround(1000.0 / *server))
                     .arg(period_ms_);
    QString text = parts.join(QStringLiteral("; "));
    text[0] = text[0].toUpper();
    return text;
}

QString StreamStatus::text(std::int64_t now_ms) const {
    switch (state_) {
        case State::idle:
            return {};
        case State::connecting:
            return attempt_ == 0
                       ? tr_main("Connecting to %1…").arg(server_)
                       : tr_main("Connecting again to %1 (attempt %2)…").arg(server_).arg(attempt_);
        case State::connected:
            return connected_text(now_ms);
        case State::failed:
            return tr_main("Could not connect to %1: %2").arg(server_, reason_);
        case State::retrying:
            return tr_main("%1 — attempt %2 in %3 s")
                .arg(reason_)
                .arg(attempt_)
                .arg(seconds(delay_ms_));
        case State::ended:
            return tr_main("Connection ended: %1").arg(reason_);
    }
    return {};
}
