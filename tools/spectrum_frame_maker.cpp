// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/spectrum_frame_maker.h"

#include <algorithm>
#include <cmath>

#include "sources/spectrum_decoder.h"
#include "tools/code_encoder.h"

// scale_db is a power ratio, so 100 dB makes gain_ 1e10. An average below 1 counts as 1, which
// keeps the mean finite.
SpectrumFrameMaker::SpectrumFrameMaker(int bins, WindowKind window, int average, double scale_db)
    : spectrum_(bins, window),
      average_(std::max(average, 1)),
      gain_(std::pow(10.0, scale_db / 10)),
      sum_(size_t(bins), 0.0),
      power_(size_t(bins), 0.0),
      frame_(size_t(bins) + 1, 0) {
    // Written once: add_block() fills the frame from index 1 on.
    frame_[0] = FRAME_SYNC;
}

bool SpectrumFrameMaker::add_block(std::span<const std::complex<double>> block) {
    spectrum_.add_power(block, sum_);
    // With an average of 4, three calls only add to sum_ and leave the last frame untouched; the
    // fourth replaces it.
    if (++blocks_ < average_) return false;
    const double mean = 1.0 / average_;
    for (size_t k = 0; k < sum_.size(); ++k) {
        power_[k] = sum_[k] * mean;
        frame_[k + 1] = encode_magnitude(power_[k] * gain_);
    }
    std::fill(sum_.begin(), sum_.end(), 0.0);
    blocks_ = 0;
    return true;
}
