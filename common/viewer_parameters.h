// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A real parameter that remembers whether it was ever read from text: start
// values are whole numbers and are written in integer form ("9600") until a
// value read from a settings file, a dialog field or a CSV file replaces them
// ("9600.0").
class RealParameter {
  public:
    constexpr RealParameter(double whole_start) : value_(whole_start) {}
    static RealParameter from_text(double v) {
        RealParameter p(v);
        p.read_from_text_ = true;
        return p;
    }

    // The negated value, written in the same form.
    RealParameter negated() const {
        RealParameter p(-value_);
        p.read_from_text_ = read_from_text_;
        return p;
    }

    constexpr operator double() const { return value_; }
    constexpr double value() const { return value_; }
    constexpr bool read_from_text() const { return read_from_text_; }

    // The text form used in fields, the settings file and the CSV header.
    QString text() const;

  private:
    double value_;
    bool read_from_text_ = false;
};

// The viewer's parameters; the controller holds them as fields under these names.
struct ViewerParameters {
    int sampling_period = 1000;             // ms, row period and timer interval
    int waterfall_fbins = 1024;             // N, bins per row
    int waterfall_depth = 600;              // D, rows kept
    RealParameter freq_offset{9600};        // kHz, half the frequency span
    RealParameter amp_min{0};               // dB
    RealParameter amp_max{25};              // dB
    double freq_scale = 2.0 * 9600 / 1024;  // kHz per bin, 2 * freq_offset / N
    QString ip_adr = default_host();
    QString ip_socket = QStringLiteral("8888");

    void update_freq_scale() { freq_scale = 2.0 * freq_offset.value() / waterfall_fbins; }

    // The local machine's loopback host name.
    static QString default_host() { return QStringLiteral("localhost"); }
};
