#pragma once

#include <qcustomplot.h>

// Ticks for an axis whose view coordinate is not the unit shown: the shown
// value is coordinate * factor (tick scale divided by the SI prefix), and
// ticks fall on round shown values.
class ScaledTicker : public QCPAxisTicker {
  public:
    void set_factor(double factor) { factor_ = factor; }
    double factor() const { return factor_; }

  protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override;

  private:
    double factor_ = 1.0;
    double shown_step_ = 1.0;
};
