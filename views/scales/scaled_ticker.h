// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

#include "views/scales/tick_spacing.h"

// Ticks for an axis whose view coordinate is not the unit shown: the shown
// value is coordinate * factor (tick scale divided by the SI prefix), and
// ticks fall on round shown values.
class ScaledTicker : public QCPAxisTicker {
  public:
    void set_factor(double factor) { factor_ = factor; }
    double factor() const { return factor_; }
    // Shown values coordinate * factor + offset (an absolute frequency: the
    // centre in the unit shown plus the offset). Ticks then fall on round
    // absolute values and their labels carry the decimals of the step, all
    // of them; 0 keeps the plain rule (and the library's number format).
    void set_offset(double offset);
    double offset() const { return offset_; }
    // The axis' length in pixels: ticks then fall every 100 to 150 pixels.
    // 0 keeps the library's own rule.
    void set_axis_length(double pixels) { length_ = pixels; }
    double axis_length() const { return length_; }
    // Denser labels for a short axis: min ... max pixels apart.
    void set_label_spacing(double min, double max) {
        min_spacing_ = min;
        max_spacing_ = max;
    }

  protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override;

  private:
    double factor_ = 1.0;
    double offset_ = 0.0;
    double length_ = 0.0;
    double min_spacing_ = tick_spacing::min_pixels;
    double max_spacing_ = tick_spacing::max_pixels;
    double shown_step_ = 1.0;
};
