// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/power_log_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/number_text.h"

namespace {
// Builds a log row as text: time first, then the band edges and bin width from LogFrequencies,
// then the levels, all appended to the caller's string. The time goes from milliseconds to a day
// number and a second of the day, and the day to a civil date. Levels pass through the caller's
// LevelTexts when there is one, which carries finished texts from row to row.
constexpr std::int64_t ms_per_day = 86'400'000;

// Days since 1970-01-01 to the civil date (proleptic Gregorian), valid far
// beyond any clock this program will read.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // Counts from 0000-03-01, so a leap day falls at the end of its year. Day 0 becomes 719468:
    // era 4, yoe 369, doy 306, mp 10, giving 1970-01-01 once January moves into the next year.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

// Rounds down where plain division cuts toward zero: -1 ms gives day -1, hence 1969-12-31,
// 23:59:59.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

void append_real(std::string& out, double v) {
    char buf[real_text_max];
    out.append(buf, size_t(write_real(buf, v) - buf));
}

// A frequency edge in whole Hz; readers take these cells as integers. One
// that is not finite (an infinite span) is written as such.
void append_hz(std::string& out, double hz) {
    // The bound lies below the 64-bit limit of about 9.22e18, so llround cannot overflow.
    if (!std::isfinite(hz) || std::fabs(hz) >= 9e18) {
        append_real(out, hz);
        return;
    }
    char buf[24];
    out.append(buf, size_t(std::to_chars(buf, buf + sizeof buf, std::llround(hz)).ptr - buf));
}

bool digits(std::string_view s, size_t at, size_t n) {
    if (s.size() < at + n) return false;
    for (size_t i = at; i < at + n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}
}  // namespace

std::string power_log_time(std::int64_t time_ms) {
    const std::int64_t day = floor_div(time_ms, ms_per_day);
    const std::int64_t second_of_day = (time_ms - day * ms_per_day) / 1000;
    std::int64_t y;
    unsigned m, d;
    civil_from_days(day, y, m, d);
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u, %02d:%02d:%02d", (long long)y,
                                m, d, int(second_of_day / 3600), int(second_of_day / 60 % 60),
                                int(second_of_day % 60));
    return std::string(buf, size_t(n));
}

LevelTexts::LevelTexts() : entries_(new Entry[slot_count]()) {}

void LevelTexts::append(std::string& out, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Entry& e = entries_[(bits * 0x9E3779B97F4A7C15ull) >> 54];  // 10 bits: 1024 slots
    // The size test matters for 0.0, whose bits are all zero like those of an empty slot. A
    // colliding value simply replaces the slot's text. Comparing bits keeps -0.0 apart from 0.0
    // and lets a NaN match itself.
    if (e.size == 0 || e.bits != bits) {
        char buf[real_text_max];
        const auto n = size_t(write_real(buf, v) - buf);
        if (n > sizeof e.text) {  // not reached; kept so a longer form stays correct
            out.append(buf, n);
            return;
        }
        e.bits = bits;
        e.size = std::uint8_t(n);
        std::memcpy(e.text, buf, n);
    }
    out.append(e.text, e.size);
}

void append_power_log_line(std::string& out, std::int64_t time_ms, const LogFrequencies& f,
                           std::span<const double> levels, LevelTexts* texts) {
    const double half_hz = f.freq_offset_khz * 1000.0;
    out += power_log_time(time_ms);
    out += ", ";
    append_hz(out, f.centre_hz - half_hz);
    out += ", ";
    append_hz(out, f.centre_hz + half_hz);
    out += ", ";
    // 9600 kHz over 1024 bins gives 19200000 / 1024 = 18750.0; no bins gives 0.0.
    append_real(out, f.bins > 0 ? 2.0 * half_hz / f.bins : 0.0);
    out += ", 1";
    for (double v : levels) {
        out += ", ";
        if (texts)
            texts->append(out, v);
        else
            append_real(out, v);
    }
    out += '\n';
}

// The length test comes before the fixed positions are read, and wants at least one character
// after the comma at index 20.
bool starts_like_power_log_line(std::string_view t) {
    // "YYYY-MM-DD, HH:MM:SS,"
    return digits(t, 0, 4) && t.size() > 21 && t[4] == '-' && digits(t, 5, 2) && t[7] == '-' &&
           digits(t, 8, 2) && t.substr(10, 2) == ", " && digits(t, 12, 2) && t[14] == ':' &&
           digits(t, 15, 2) && t[17] == ':' && digits(t, 18, 2) && t[20] == ',';
}
