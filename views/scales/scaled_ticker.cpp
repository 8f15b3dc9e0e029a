// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/scales/scaled_ticker.h"

#include <cmath>

#include "views/scales/frequency_labels.h"

void ScaledTicker::set_offset(double offset) {
    offset_ = offset;
}

double ScaledTicker::getTickStep(const QCPRange& range) {
    const double f = std::fabs(factor_) > 0 ? std::fabs(factor_) : 1.0;
    const double by_length =
        tick_spacing::step_for(range.size() * f, length_, min_spacing_, max_spacing_);
    shown_step_ = by_length > 0
                      ? by_length
                      : QCPAxisTicker::getTickStep(QCPRange(range.lower * f, range.upper * f));
    // Ticks on multiples of the step in shown values: with an offset, at the
    // coordinate where the shown value is 0.
    const bool shifted = offset_ != 0 && factor_ != 0 && std::isfinite(offset_ / factor_);
    setTickOrigin(shifted ? -offset_ / factor_ : 0.0);
    return shown_step_ / f;
}

int ScaledTicker::getSubTickCount(double tickStep) {
    const double f = std::fabs(factor_) > 0 ? std::fabs(factor_) : 1.0;
    return QCPAxisTicker::getSubTickCount(tickStep * f);
}

QString ScaledTicker::getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                                   int precision) {
    double shown = tick * factor_ + offset_;
    // Ticks are multiples of the step; snap away the rounding noise ("-1e-16").
    if (shown_step_ > 0) shown = std::round(shown / shown_step_) * shown_step_;
    if (std::fabs(shown) < std::fabs(shown_step_) * 1e-9) shown = 0.0;
    // An absolute frequency needs every digit down to the step ("100.0025"),
    // more than the library's six significant ones.
    if (offset_ != 0)
        return locale.toString(shown, 'f', frequency_labels::step_decimals(shown_step_));
    return QCPAxisTicker::getTickLabel(shown, locale, formatChar, precision);
}
