// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// One row of a continuous spectrum log, in the comma-separated power-log
// layout that spectrum-logging and heat-map tools read, one line per row:
//
//   2026-12-15, 17:56:03, 90400000, 109600000, 18750.0, 1, 0.41, 0.39, ...
//
// date and time (UTC, whole seconds), the lowest and the highest frequency in
// whole Hz (the lower edge of the first bin and the upper edge of the last:
// highest - lowest = N * step), the bin width in Hz, the number of spectra the
// row stands for (always 1: each row is one spectrum as received), then the N
// levels, lowest frequency first, in the viewer's amplitude unit (dB) in the
// shortest text that reads back as the same number ("nan" for no value).
// Cells are separated by ", ".

// Where a row's bins lie.
struct LogFrequencies {
    // The centre frequency in Hz; 0 means none is known, and the frequencies
    // written are then the offsets from the centre (negative below it).
    double centre_hz = 0;
    double freq_offset_khz = 0;  // half the span
    int bins = 0;
};

// The texts of levels seen before. Rows of a stream hold at most 256
// distinct levels (one per code byte), and finding the shortest text of a
// double is most of the cost of a line; a writer that keeps one of these
// finds each such text once.
class LevelTexts {
  public:
    LevelTexts();
    // Appends the real-number text form of v.
    void append(std::string& out, double v);

  private:
    struct Entry {
        std::uint64_t bits;
        std::uint8_t size;  // 0: empty
        char text[24];      // the longest real-number text has 24 characters
    };
    static constexpr int slot_count = 1024;
    std::unique_ptr<Entry[]> entries_;
};

// Appends the line for levels taken at time_ms (UTC milliseconds since 1970),
// with its line end. texts, when given, is used and filled.
void append_power_log_line(std::string& out, std::int64_t time_ms, const LogFrequencies& f,
                           std::span<const double> levels, LevelTexts* texts = nullptr);

// "YYYY-MM-DD, HH:MM:SS" for time_ms in UTC, the seconds cut toward the past.
std::string power_log_time(std::int64_t time_ms);

// Whether text begins as a line of such a log does (a date, a time and a
// comma): used before appending to a file that is already there.
bool starts_like_power_log_line(std::string_view text);
