// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequence_frames.h"

#include <QHash>
#include <vector>

#include "sources/spectrum_decoder.h"

namespace sequence_frames {
namespace {
constexpr int id_bins = 5;  // 7 bits each: 35 bits carry the 32-bit frame number

// Symbol s (0 ... 127) as a code byte with an odd mantissa: m * 2^e with m odd
// is a different magnitude for every symbol, so the level gives the symbol back.
std::uint8_t code_of(int s) {
    return std::uint8_t((s / 4) * 8 + 2 * (s % 4) + 1);
}
constexpr int symbol_127 = (127 / 8) * 4 + (127 % 8 - 1) / 2;  // code byte 127

int symbol(std::uint32_t k, int bin) {
    if (bin < id_bins) return int((std::uint64_t(k) >> (7 * bin)) & 127);
    // Runs of 64 bins of code 127 take turns with a pattern of k and the bin.
    if ((bin / 64 + k) % 2 == 0) return symbol_127;
    return int((k * 37u + std::uint32_t(bin) * 11u) % 128u);
}

const QHash<double, int>& symbols_by_level() {
    static const QHash<double, int> table = [] {
        QHash<double, int> t;
        for (int s = 0; s < 128; ++s) t.insert(decode_level(code_of(s)), s);
        return t;
    }();
    return table;
}
}  // namespace

QByteArray frame(std::uint32_t k, int n) {
    QByteArray bytes(n + 1, Qt::Uninitialized);
    bytes[0] = char(FRAME_SYNC);
    for (int i = 0; i < n; ++i) bytes[i + 1] = char(code_of(symbol(k, i)));
    return bytes;
}

std::optional<std::uint32_t> identify(std::span<const double> row) {
    const int n = int(row.size());
    if (n < id_bins + 3) return std::nullopt;
    // Column c of the centred row holds bin (c + ceil(n/2)) mod n.
    std::vector<int> bins(size_t(n), -1);
    const auto& table = symbols_by_level();
    for (int c = 0; c < n; ++c) {
        const auto it = table.find(row[size_t(c)]);
        if (it == table.end()) return std::nullopt;
        bins[size_t((c + (n + 1) / 2) % n)] = it.value();
    }
    std::uint64_t k = 0;
    for (int i = 0; i < id_bins; ++i) k |= std::uint64_t(bins[size_t(i)]) << (7 * i);
    if (k > 0xffffffffu) return std::nullopt;
    for (int i = 0; i < n; ++i)
        if (bins[size_t(i)] != symbol(std::uint32_t(k), i)) return std::nullopt;
    return std::uint32_t(k);
}

}  // namespace sequence_frames
