// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/sample_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {
// cu8 values through a table: the conversion runs for every sample the server reads.
const std::array<double, 256>& cu8_table() {
    // The table is built on the first call; C++ runs the initialiser of a local static once, even
    // if several threads arrive together.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        // 127.5 lies between two codes, so no byte gives exactly 0: 127 becomes about -0.0039 and
        // 128 about 0.0039, while 0 and 255 give -1 and 1.
        for (int v = 0; v < 256; ++v) t[std::size_t(v)] = (v - 127.5) / 127.5;
        return t;
    }();
    return table;
}

std::int16_t read_le16(const std::byte* p) {
    // The bytes are joined as unsigned and only then taken as signed, so FF FF goes through 65535
    // to -1.
    return std::int16_t(
        std::uint16_t(std::to_integer<unsigned>(p[0]) | (std::to_integer<unsigned>(p[1]) << 8)));
}

float read_le_float(const std::byte* p) {
    std::uint32_t bits = 0;
    // Starting at the last byte, the most significant one, makes the result independent of the
    // host's byte order and of the alignment of p: 00 00 80 3F gives 0x3F800000, which is 1.0f.
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | std::to_integer<std::uint32_t>(p[i]);
    return std::bit_cast<float>(bits);
}
}  // namespace

std::optional<SampleFormat> sample_format_from_name(std::string_view name) {
    if (name == "cu8") return SampleFormat::cu8;
    if (name == "cs16") return SampleFormat::cs16;
    if (name == "cf32") return SampleFormat::cf32;
    return std::nullopt;
}

const char* sample_format_name(SampleFormat format) {
    switch (format) {
        case SampleFormat::cu8:
            return "cu8";
        case SampleFormat::cs16:
            return "cs16";
        case SampleFormat::cf32:
            return "cf32";
    }
    return "";
}

std::size_t sample_size(SampleFormat format) {
    switch (format) {
        case SampleFormat::cu8:
            return 2;
        case SampleFormat::cs16:
            return 4;
        case SampleFormat::cf32:
            return 8;
    }
    // Only a value outside the enum gets here; 1 rather than 0 keeps the division in
    // convert_samples() defined.
    return 1;
}

std::size_t convert_samples(SampleFormat format, std::span<const std::byte> bytes,
                            std::span<std::complex<double>> out) {
    const std::size_t size = sample_size(format);
    // The division rounds down, so a sample cut off at the end stays with the caller: 10 bytes of
    // cs16 give 2 samples and leave 2 bytes over.
    const std::size_t count = std::min(bytes.size() / size, out.size());
    const std::byte* p = bytes.data();
    switch (format) {
        case SampleFormat::cu8: {
            const auto& table = cu8_table();
            for (std::size_t i = 0; i < count; ++i, p += 2)
                out[i] = {table[std::to_integer<std::size_t>(p[0])],
                          table[std::to_integer<std::size_t>(p[1])]};
            break;
        }
        case SampleFormat::cs16:
            // -32768 becomes exactly -1, and 32767 about 0.99997.
            for (std::size_t i = 0; i < count; ++i, p += 4)
                out[i] = {read_le16(p) / 32768.0, read_le16(p + 2) / 32768.0};
            break;
        case SampleFormat::cf32:
            for (std::size_t i = 0; i < count; ++i, p += 8)
                out[i] = {double(read_le_float(p)), double(read_le_float(p + 4))};
            break;
    }
    return count;
}
