// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary text to the three number readers and checks them against
// the grammar they promise and against each other:
//  - real(text) accepts only [spaces][sign](decimal | "nan" | "inf" | "infinity")[spaces],
//    and a finite value read back from its written form is the same double;
//  - trunc(text) is real(text) cut toward zero, refused for NaN, infinities
//    and values beyond the 64-bit range;
//  - integer(text) accepts only [spaces][sign]digits[spaces] and agrees with real(text).

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <QString>

#include "common/number_text.h"

namespace {
void check(bool ok, const char* what, std::string_view text) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s for \"", what);
    for (const char c : text) {
        if (c >= 32 && c < 127)
            std::fputc(c, stderr);
        else
            std::fprintf(stderr, "\\x%02x", unsigned(static_cast<unsigned char>(c)));
    }
    std::fprintf(stderr, "\"\n");
    std::abort();
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view without_sign(std::string_view s) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    return s;
}

bool same_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

size_t digits(std::string_view s, size_t at) {
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    return at;
}

// digits[.digits] or .digits, then an optional exponent with its own sign.
bool is_decimal(std::string_view s) {
    size_t at = digits(s, 0);
    size_t mantissa_digits = at;
    if (at < s.size() && s[at] == '.') {
        const size_t after = digits(s, at + 1);
        mantissa_digits += after - at - 1;
        at = after;
    }
    if (mantissa_digits == 0) return false;
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
        ++at;
        if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
        const size_t end = digits(s, at);
        if (end == at) return false;
        at = end;
    }
    return at == s.size();
}

bool is_real_text(std::string_view text) {
    const std::string_view s = without_sign(trimmed(text));
    return same_nocase(s, "nan") || same_nocase(s, "inf") || same_nocase(s, "infinity") ||
           is_decimal(s);
}

bool is_integer_text(std::string_view text) {
    const std::string_view s = without_sign(trimmed(text));
    return !s.empty() && digits(s, 0) == s.size();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto real = read_real(text);
    check(real.has_value() == is_real_text(text), "real() disagrees with the grammar", text);
    if (real && std::isfinite(*real)) {
        const std::string written = real_text(*real);
        const auto back = read_real(written);
        check(back && *back == *real && std::signbit(*back) == std::signbit(*real),
              "a written real does not read back as itself", text);
    }

    const auto truncated = read_trunc(text);
    const bool in_range = real && std::isfinite(*real) && std::fabs(std::trunc(*real)) < 9.2e18;
    if (in_range)
        check(truncated && double(*truncated) == std::trunc(*real), "trunc() is not real() cut",
              text);
    if (!real || !std::isfinite(*real)) check(!truncated, "trunc() took a non-finite text", text);

    const auto integer = read_integer(text);
    if (is_integer_text(text) && real && std::fabs(*real) < 9.2e18)
        check(integer.has_value(), "integer() refused plain digits", text);
    if (integer) {
        check(is_integer_text(text), "integer() took more than digits", text);
        check(real && *real == double(*integer), "integer() and real() disagree", text);
    }

    // The QString overload reads the same.
    if (size < 4096) {
        const auto q = read_real(QString::fromLatin1(text.data(), qsizetype(size)));
        check(q.has_value() == real.has_value() && (!real || std::isnan(*real) || *q == *real),
              "the QString overload reads otherwise", text);
    }
    return 0;
}
