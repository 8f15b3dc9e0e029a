// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Converts numbers to text and back without loss. Writing starts from the shortest digits that
// read back as the same double and lays them out plainly or with an exponent, depending on size.
// Reading ignores surrounding white space, accepts one leading sign and requires the rest of the
// text to be the number, returning nullopt otherwise. The QString versions wrap the plain
// character ones, and truncated reading builds on real reading, while strict integer reading
// parses by itself.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace

// Returns the end of the text and adds no terminating NUL, so callers build strings from the pair
// of pointers. The buffer needs room for real_text_max characters.
char* write_real(char* first, double v) {
    if (std::isnan(v)) {
        std::memcpy(first, "nan", 3);
        return first + 3;
    }
    if (std::isinf(v)) {
        if (v < 0) *first++ = '-';
        std::memcpy(first, "inf", 3);
        return first + 3;
    }
    // Shortest round-trip digits in scientific form: [-]d[.ddd]e[+-]xx
    char sci[real_text_max];
    const auto res = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    const char* p = sci;
    char* out = first;
    if (*p == '-') *out++ = *p++;
    char digits[24];
    int nd = 0;
    const char* e = p;
    // Collects the digits without their point: 1234.5 arrives as 1.2345e+03 and leaves digits
    // 12345, nd 5 and exponent 3.
    while (*e != 'e') {
        if (*e != '.') digits[nd++] = *e;
        ++e;
    }
    int exp10 = 0;
    // from_chars accepts a minus but not a plus, so a plus is stepped over first.
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), res.ptr, exp10);

    // Plain notation runs from 0.0001 up to just below 1e16; beyond that an exponent is used, as
    // in 1.5e+16.
    if (exp10 >= -4 && exp10 <= 15) {
        if (exp10 < 0) {
            *out++ = '0';
            *out++ = '.';
            // The exponent less one gives the zeros after the point: 2.5e-04 gets three, making
            // 0.00025.
            for (int i = 0; i < -exp10 - 1; ++i) *out++ = '0';
            std::memcpy(out, digits, static_cast<size_t>(nd));
            out += nd;
        } else {
            const int int_digits = exp10 + 1;
            // Zeros fill the places the digits do not reach: 1.2e+03 becomes 1200.0. The fraction
            // always has at least one digit, so a whole value still looks like a real.
            for (int i = 0; i < int_digits; ++i) *out++ = i < nd ? digits[i] : '0';
            *out++ = '.';
            if (nd > int_digits) {
                std::memcpy(out, digits + int_digits, static_cast<size_t>(nd - int_digits));
                out += nd - int_digits;
            } else {
                *out++ = '0';
            }
        }
        return out;
    }
    *out++ = digits[0];
    if (nd > 1) {
        *out++ = '.';
        std::memcpy(out, digits + 1, static_cast<size_t>(nd - 1));
        out += nd - 1;
    }
    *out++ = 'e';
    *out++ = exp10 < 0 ? '-' : '+';
    const int a = exp10 < 0 ? -exp10 : exp10;
    // The exponent has at least two digits, as in 1e-05, and three when needed.
    if (a < 10) *out++ = '0';
    return std::to_chars(out, out + 8, a).ptr;
}

std::string real_text(double v) {
    char buf[real_text_max];
    return std::string(buf, write_real(buf, v));
}

QString real_qtext(double v) {
    char buf[real_text_max];
    return QString::fromLatin1(buf, write_real(buf, v) - buf);
}

QString whole_number_qtext(double v) {
    // The bound lies just under 2^63, about 9.223e18, so the cast cannot overflow. Whole values
    // lose their ".0"; fractions, larger values, NaN and infinities keep the real form.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.2e18)
        return QString::number(static_cast<qint64>(v));
    return real_qtext(v);
}

QString integer_qtext(double whole) {
    // The largest double has 309 digits.
    char buf[400];
    // Fixed format writes every digit and never an exponent, so 1e20 comes out as 1 followed by
    // twenty zeros.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::trunc(whole), std::chars_format::fixed);
    return QString::fromLatin1(buf, res.ptr - buf);
}

std::optional<double> read_real(std::string_view text) {
    std::string_view s = trimmed(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // A second sign is refused here, since from_chars would accept the minus left over from "--5".
    if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
    double v = 0;
    if (equals_nocase(s, "nan")) {
        v = std::numeric_limits<double>::quiet_NaN();
    } else if (equals_nocase(s, "inf") || equals_nocase(s, "infinity")) {
        v = std::numeric_limits<double>::infinity();
    } else {
        // from_chars also takes "nan(...)" and hex-free forms only; letters
        // other than an exponent make the whole text invalid.
        const auto res =
            std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
        // The whole text must be the number, in range or not ("1e999junk" is not).
        if (res.ptr != s.data() + s.size()) return std::nullopt;
        if (res.ec == std::errc::result_out_of_range) {
            // Overflow reads as an infinity, underflow as zero, like strtod.
            v = std::strtod(std::string(s).c_str(), nullptr);
        } else if (res.ec != std::errc()) {
            return std::nullopt;
        }
        if (std::isnan(v)) return std::nullopt;  // "nan(...)" forms are not ours
    }
    return negative ? -v : v;
}

std::optional<double> read_real(const QString& text) {
    // The temporary string lives until the end of the full expression, so the view stays valid
    // throughout the call.
    return read_real(std::string_view(text.toStdString()));
}

std::optional<std::int64_t> read_trunc(std::string_view text) {
    const auto v = read_real(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    const double t = std::trunc(*v);
    // The limit is exactly 2^63, one more than the largest int64, so it is excluded above, while
    // -2^63 itself still fits.
    if (t >= 9.2233720368547758e18 || t < -9.2233720368547758e18) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

std::optional<std::int64_t> read_trunc(const QString& text) {
    return read_trunc(std::string_view(text.toStdString()));
}

// Unlike the truncating reader, this refuses "2.0" and "1e3", because parsing stops before the end
// of the text. Values outside int64 are refused too, not clamped.
std::optional<std::int64_t> read_integer(std::string_view text) {
    std::string_view s = trimmed(text);
    const bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    // One sign at most: from_chars would still take the '-' of "+-5".
    if (s.empty() || (plus && s.front() == '-')) return std::nullopt;
    std::int64_t v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<std::int64_t> read_integer(const QString& text) {
    return read_integer(std::string_view(text.toStdString()));
}
