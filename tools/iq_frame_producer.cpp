// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/iq_frame_producer.h"

#include <algorithm>
#include <cmath>

#include "tools/sample_input.h"

namespace {
// Frames made in one go before the event loop gets its turn (sockets must be written).
constexpr int kBatch = 16;
}  // namespace

// The spellings match those of pacing_name(), so a name survives the round trip. The comparison is
// exact: other case or an unknown name gives nullopt.
std::optional<Pacing> pacing_from_name(std::string_view name) {
    if (name == "input") return Pacing::input;
    if (name == "sample-rate") return Pacing::sample_rate;
    if (name == "frames") return Pacing::frames;
    return std::nullopt;
}

const char* pacing_name(Pacing pacing) {
    switch (pacing) {
        case Pacing::input:
            return "input";
        case Pacing::sample_rate:
            return "sample-rate";
        case Pacing::frames:
            return "frames";
    }
    return "";
}

IqFrameProducer::IqFrameProducer(SampleInput& input, const IqSpectrumSettings& settings,
                                 QObject* parent)
    : QObject(parent),
      input_(input),
      settings_(settings),
      maker_(settings.bins, settings.window, settings.average, settings.scale_db),
      sample_size_(qint64(sample_size(settings.format))),
      samples_per_frame_(qint64(settings.bins) * maker_.average()),
      clocked_(settings.pacing != Pacing::input),
      raw_(size_t(settings.bins) * size_t(sample_size_)),
      block_(size_t(settings.bins)) {
    // At 2.4e6 samples/s and 10 frames/s the step is 240000 samples. At 3000 frames/s it would be
    // 800, so a frame of 1024 samples raises it to 1024.
    step_ = settings.pacing == Pacing::frames
                ? double(samples_per_frame_)
                : std::max(double(samples_per_frame_),
                           settings.sample_rate / settings.frames_per_second);
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &IqFrameProducer::work);
    connect(&input_, &SampleInput::ready, this, &IqFrameProducer::work);
}

double IqFrameProducer::frames_per_second() const {
    return settings_.pacing == Pacing::frames ? settings_.frames_per_second
                                              : settings_.sample_rate / step_;
}

void IqFrameProducer::start() {
    clock_.start();
    work();
}

// Each start is rounded from k itself, so the fractions do not add up: a step of 2000.5 gives 0,
// 2000, 4001, 6001.
qint64 IqFrameProducer::frame_start(quint64 k) const {
    return qint64(std::floor(double(k) * step_));
}

// Counts the frames due since start(): at 10 frames/s, 0.25 s gives 2 + 1 = 3, which are frames 0,
// 1 and 2.
quint64 IqFrameProducer::frames_due() const {
    // Frame 0 at once, frame k after k frame periods.
    return quint64(double(clock_.nsecsElapsed()) * 1e-9 * frames_per_second()) + 1;
}

// False means that the input has nothing more for now. to_skip_ and have_ keep the progress, so
// the next call carries on where this one stopped, even in the middle of a sample.
bool IqFrameProducer::next_block() {
    while (to_skip_ > 0) {
        const qint64 n = input_.skip(to_skip_);
        if (n <= 0) return false;
        to_skip_ -= n;
    }
    const qint64 size = qint64(raw_.size());
    while (have_ < size) {
        const qint64 n = input_.read(raw_.data() + have_, size - have_);
        if (n <= 0) return false;
        have_ += n;
    }
    have_ = 0;
    convert_samples(settings_.format, std::as_bytes(std::span(raw_)), block_);
    return true;
}

// Makes frames until the next one is not due, the batch is full or the input runs dry. start(),
// the timer and the input's ready() all lead here.
void IqFrameProducer::work() {
    if (finished_) return;
    for (int made_now = 0;;) {
        // The clock is asked only between frames; one that has bytes or blocks already is finished
        // without waiting.
        const bool frame_start_here = blocks_ == 0 && have_ == 0;
        if (clocked_ && frame_start_here) {
            const quint64 due = frames_due();
            if (made_ >= due) {
                const double next_s = double(made_) / frames_per_second();
                const double wait_ms = next_s * 1e3 - double(clock_.nsecsElapsed()) * 1e-6;
                // Rounded up, since a timer that fired early would find the frame not yet due and
                // have to be set again.
                timer_.start(std::max(0, int(std::ceil(wait_ms))));
                return;
            }
            const auto behind = due - made_;
            // The limit is one second's worth of frames. At 0.5 frames/s the floor of 1.0 keeps a
            // single frame that has just come due from counting as a backlog.
            if (double(behind) > std::max(1.0, frames_per_second())) {
                // Too far behind to catch up: go on from the frame due now.
                to_skip_ += (frame_start(due - 1) - frame_start(made_)) * sample_size_;
                // Leaves one frame due: with made_ 5 and due 30, frames 5 to 28 are dropped and
                // frame 29 is made next.
                made_ = due - 1;
            }
        }
        if (made_now >= kBatch) {
            timer_.start(0);
            return;
        }
        if (!next_block()) {
            if (input_.at_end()) finish();
            // Otherwise ready() comes when a stream has more.
            return;
        }
        if (maker_.add_block(block_)) {
            blocks_ = 0;
            const auto& frame = maker_.frame();
            emit frame_ready(
                QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size())));
            // The gap up to the next frame, worked out before made_ goes up: a step of 240000 and
            // a frame of 1024 samples leave 238976 to skip. With the frames pacing it is zero.
            to_skip_ +=
                (frame_start(made_ + 1) - frame_start(made_) - samples_per_frame_) * sample_size_;
            ++made_;
            ++made_now;
        } else {
            ++blocks_;
        }
    }
}

// A frame that the end of the input cut short is not sent. finished_ is set before the signal goes
// out, so a late timer or ready() finds work() closed.
void IqFrameProducer::finish() {
    finished_ = true;
    timer_.stop();
    emit finished();
}
