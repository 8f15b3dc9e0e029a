// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Number text forms shared by fields, the settings file, the CSV file and labels.

// Longest text write_real() produces, with room to spare.
inline constexpr int real_text_max = 32;

// Writes v in the real-number text form: the shortest decimal that reads back
// as the same double; fixed notation for decimal exponents -4 ... 15, else
// scientific with a signed two-digit (or longer) exponent; ".0" on whole values
// in fixed notation; "nan", "inf", "-inf". Returns the end of the text.
char* write_real(char* first, double v);

std::string real_text(double v);
// A whole number as plain digits ("9600"); anything else in the real form.
QString whole_number_qtext(double v);
QString real_qtext(double v);
// A finite whole value as plain decimal digits of any length ("10000000000000000000").
QString integer_qtext(double whole);

// real(text): a decimal real with optional surrounding spaces, sign and
// exponent; "nan" and "inf" (any case, "infinity" too) are accepted.
std::optional<double> read_real(std::string_view text);
std::optional<double> read_real(const QString& text);

// trunc(text): read_real cut toward zero. NaN, infinities and values outside
// the 64-bit range are invalid.
std::optional<std::int64_t> read_trunc(std::string_view text);
std::optional<std::int64_t> read_trunc(const QString& text);

// Decimal integer with an optional sign and surrounding spaces, nothing else.
std::optional<std::int64_t> read_integer(std::string_view text);
std::optional<std::int64_t> read_integer(const QString& text);
