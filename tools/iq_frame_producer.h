// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <complex>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/sample_format.h"
#include "tools/spectrum_frame_maker.h"

class SampleInput;

// When frames are made from the samples:
// input        as soon as the input has the samples (a live radio sets the pace);
// sample_rate  in real time by the sample rate, as a radio would deliver a file;
// frames       at the frame rate, each frame from the samples after the last
//              one's, none skipped (a file played as fast as the frames ask).
enum class Pacing { input, sample_rate, frames };

std::optional<Pacing> pacing_from_name(std::string_view name);
const char* pacing_name(Pacing pacing);

struct IqSpectrumSettings {
    SampleFormat format = SampleFormat::cu8;
    double sample_rate = 2.4e6;
    int bins = 1024;
    WindowKind window = WindowKind::hann;
    int average = 1;
    double scale_db = 100;
    double frames_per_second = 10;
    Pacing pacing = Pacing::input;
};

// Reads I/Q samples from an input and makes one spectrum frame after
// another. Frame k starts at sample floor(k * step): with the frames pacing
// the step is the average * N samples a frame takes; otherwise it is the
// sample rate over the frame rate, so the samples between frames are skipped
// (the step never falls below what a frame takes: frames do not overlap, and
// the frame rate is then lower than asked). A clocked pacing that falls more
// than a second behind drops the frames it missed, with their samples.
class IqFrameProducer : public QObject {
    Q_OBJECT
  public:
    IqFrameProducer(SampleInput& input, const IqSpectrumSettings& settings,
                    QObject* parent = nullptr);

    // Samples from the start of one frame to the start of the next.
    double step() const { return step_; }
    // The frame rate that the pacing gives (input pacing: at the nominal sample rate).
    double frames_per_second() const;

    void start();
    quint64 frames_made() const { return made_; }

  signals:
    void frame_ready(const QByteArray& frame);  // the sync byte and N code bytes
    void finished();                            // the input ended; see its error()

  private:
    void work();
    bool next_block();
    qint64 frame_start(quint64 k) const;
    quint64 frames_due() const;
    void finish();

    SampleInput& input_;
    IqSpectrumSettings settings_;
    SpectrumFrameMaker maker_;
    qint64 sample_size_;
    qint64 samples_per_frame_;
    double step_;
    bool clocked_;
    QElapsedTimer clock_;
    QTimer timer_;  // next due frame, or carrying on after a batch
    std::vector<char> raw_;
    qint64 have_ = 0;     // bytes of the current block read so far
    qint64 to_skip_ = 0;  // bytes to drop before the next block
    int blocks_ = 0;      // blocks of the current frame done
    std::vector<std::complex<double>> block_;
    quint64 made_ = 0;
    bool finished_ = false;
};
