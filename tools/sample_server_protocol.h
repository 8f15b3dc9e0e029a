// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// The common network protocol of SDR sample servers: on connecting, the
// server sends a 12-byte header (the magic "RTL0", then the tuner type and
// the number of gain steps, both 32-bit big-endian) and after it an endless
// stream of cu8 samples. The client may send 5-byte commands: a command byte
// and a 32-bit big-endian value.
namespace sample_server {

constexpr int kHeaderSize = 12;

struct Header {
    std::uint32_t tuner_type = 0;
    std::uint32_t gain_count = 0;
};

// The header at the start of bytes; nullopt if it is not one (too short or another magic).
std::optional<Header> parse_header(const QByteArray& bytes);

// A readable tuner name, or "type N" for one this program does not know.
QString tuner_name(std::uint32_t type);

enum Command : std::uint8_t {
    set_frequency = 0x01,    // Hz
    set_sample_rate = 0x02,  // samples per second
    set_gain_mode = 0x03,    // 0 automatic, 1 manual
    set_gain = 0x04,         // tenths of a dB
};

QByteArray command(Command command, std::uint32_t value);

}  // namespace sample_server
