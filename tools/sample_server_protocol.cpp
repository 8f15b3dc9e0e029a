// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/sample_server_protocol.h"

namespace sample_server {
namespace {
std::uint32_t read_be32(const QByteArray& bytes, int at) {
    std::uint32_t v = 0;
    // The cast keeps a byte of 0x80 or more from being sign-extended over the bytes already in v:
    // 00 00 01 80 gives 384.
    for (int i = 0; i < 4; ++i) v = (v << 8) | std::uint8_t(bytes[at + i]);
    return v;
}
}  // namespace

std::optional<Header> parse_header(const QByteArray& bytes) {
    // The length check also keeps both reads below in bounds, as the second one ends at byte 11.
    if (bytes.size() < kHeaderSize || !bytes.startsWith("RTL0")) return std::nullopt;
    return Header{read_be32(bytes, 4), read_be32(bytes, 8)};
}

QString tuner_name(std::uint32_t type) {
    static const char* const names[] = {"unknown", "E4000", "FC0012", "FC0013",
                                        "FC2580",  "R820T", "R828D"};
    if (type < std::size(names)) return names[type];
    return QString("type %1").arg(type);
}

QByteArray command(Command command, std::uint32_t value) {
    QByteArray bytes(5, '\0');
    bytes[0] = char(command);
    // The highest byte goes first: set_sample_rate with 2400000 (0x249F00) gives 02 00 24 9F 00.
    for (int i = 0; i < 4; ++i) bytes[1 + i] = char(value >> (24 - 8 * i));
    return bytes;
}

}  // namespace sample_server
