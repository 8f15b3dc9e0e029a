/*
 * Picks tick steps and labels in shown units and hands the axis its steps in view coordinates.
 * getTickStep() leaves the shown step behind for getTickLabel(), so the step must be computed
 * before the labels.
 */
#include "views/scaled_ticker.h"

#include <cmath>

double ScaledTicker::getTickStep(const QCPRange& range) {
    const double f = std::fabs(factor_) > 0 ? std::fabs(factor_) : 1.0;
    const double by_length =
        tick_spacing::step_for(range.size() * f, length_, min_spacing_, max_spacing_);
    shown_step_ = by_length > 0
                      ? by_length
                      : QCPAxisTicker::getTickStep(QCPRange(range.lower * f, range.upper * f));
    // With factor 0.001 and a shown step of 2, the axis gets a step of 2000.
    return shown_step_ / f;
}

int ScaledTicker::getSubTickCount(double tickStep) {
    const double f = std::fabs(factor_) > 0 ? std::fabs(factor_) : 1.0;
    return QCPAxisTicker::getSubTickCount(tickStep * f);
}

QString ScaledTicker::getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                                   int precision) {
    double shown = tick * factor_;
    // Ticks are multiples of the step; snap away the rounding noise ("-1e-16").
    if (shown_step_ > 0) shown = std::round(shown / shown_step_) * shown_step_;
    // Also turns a negative zero into plain 0.
    if (std::fabs(shown) < std::fabs(shown_step_) * 1e-9) shown = 0.0;
    return QCPAxisTicker::getTickLabel(shown, locale, formatChar, precision);
}
