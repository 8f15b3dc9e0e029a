// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

// Raw interleaved I/Q sample formats, I first in every pair:
// cu8  unsigned 8-bit, 127.5 is zero;
// cs16 signed 16-bit little-endian;
// cf32 32-bit IEEE float, little-endian.
enum class SampleFormat { cu8, cs16, cf32 };

std::optional<SampleFormat> sample_format_from_name(std::string_view name);
const char* sample_format_name(SampleFormat format);

// Bytes of one complex sample (an I and a Q value).
std::size_t sample_size(SampleFormat format);

// Converts whole samples from raw bytes to complex values scaled so that the
// largest integer value is about 1 (cf32 is taken as it is). Converts
// min(bytes.size() / sample_size, out.size()) samples and returns that count.
std::size_t convert_samples(SampleFormat format, std::span<const std::byte> bytes,
                            std::span<std::complex<double>> out);
