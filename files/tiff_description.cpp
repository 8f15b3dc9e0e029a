// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/tiff_description.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {
// Puts a description text into an encoded TIFF file and reads it back. Both public functions parse
// the file through first_directory, and the byte order found there governs every later number read
// or written. Writing works on a copy: the text and a rebuilt directory go at the end, then the
// header is pointed at the new directory. The old directory's bytes stay in place, no longer
// referenced by the header.
constexpr std::uint16_t image_description = 270;
constexpr std::uint16_t ascii = 2;
constexpr int entry_size = 12;

// The byte order of one TIFF file.
struct Order {
    bool little = true;

    // Folds the bytes in from the most significant down, so little-endian files are read
    // backwards: 0E 01 gives 0x010E, which is 270. The caller checks the range first, and bytes is
    // at most 4. The cast to an unsigned byte keeps values from 0x80 up from being sign-extended.
    std::uint32_t get(const QByteArray& b, qsizetype at, int bytes) const {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint32_t byte = std::uint8_t(b[at + (little ? bytes - 1 - i : i)]);
            v = (v << 8) | byte;
        }
        return v;
    }
    void put(QByteArray& b, qsizetype at, int bytes, std::uint32_t v) const {
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (little ? i : bytes - 1 - i);
            b[at + i] = char((v >> shift) & 0xff);
        }
    }
    QByteArray bytes(int n, std::uint32_t v) const {
        QByteArray b(n, '\0');
        put(b, 0, n, v);
        return b;
    }
};

// The first directory: its place, its entries (12 raw bytes each) and the
// offset of the next directory.
struct Directory {
    Order order;
    std::uint32_t offset = 0;
    std::vector<QByteArray> entries;
    // Carried over unchanged when the directory is rewritten, so that further pages stay linked.
    std::uint32_t next = 0;
};

std::optional<Directory> first_directory(const QByteArray& t) {
    if (t.size() < 8) return std::nullopt;
    Directory d;
    if (t.startsWith("II*\0"))
        d.order.little = true;
    else if (t.startsWith(QByteArray("MM\0*", 4)))
        d.order.little = false;
    else
        return std::nullopt;
    d.offset = d.order.get(t, 4, 4);
    if (qsizetype(d.offset) + 2 > t.size()) return std::nullopt;
    const std::uint32_t count = d.order.get(t, d.offset, 2);
    // The entries follow a two-byte count, and four bytes for the next offset must still fit after
    // them. With offset 8 and 3 entries, end is 8 + 2 + 36 = 46, so the file needs at least 50
    // bytes.
    const qsizetype end = qsizetype(d.offset) + 2 + qsizetype(count) * entry_size;
    if (end + 4 > t.size()) return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i)
        d.entries.push_back(t.mid(qsizetype(d.offset) + 2 + qsizetype(i) * entry_size, entry_size));
    d.next = d.order.get(t, end, 4);
    return d;
}
}  // namespace

std::optional<QByteArray> tiff_with_description(const QByteArray& tiff, const QByteArray& text) {
    auto dir = first_directory(tiff);
    if (!dir) return std::nullopt;
    const Order& o = dir->order;
    QByteArray out = tiff;
    // Offsets in a TIFF file are even.
    if (out.size() % 2) out.append('\0');
    QByteArray value = text;
    // The closing NUL is part of the value and counts in its stored size.
    value.append('\0');
    QByteArray entry =
        o.bytes(2, image_description) + o.bytes(2, ascii) + o.bytes(4, std::uint32_t(value.size()));
    // A value of up to four bytes sits in the entry itself instead of an offset: "abc" with its
    // NUL just fits, while "abcd" takes five bytes and goes to the end of the file.
    if (value.size() <= 4) {
        entry += value + QByteArray(4 - value.size(), '\0');
    } else {
        entry += o.bytes(4, std::uint32_t(out.size()));
        out += value;
        if (out.size() % 2) out.append('\0');
    }
    std::vector<QByteArray> entries;
    for (const QByteArray& e : dir->entries)
        if (o.get(e, 0, 2) != image_description) entries.push_back(e);
    entries.push_back(entry);
    // Entries are sorted by tag.
    std::stable_sort(
        entries.begin(), entries.end(),
        [&o](const QByteArray& a, const QByteArray& b) { return o.get(a, 0, 2) < o.get(b, 0, 2); });
    // Offsets have 32 bits. The 6 covers the directory's two-byte count and four-byte next offset.
    if (out.size() > 0xffffffffLL - 6 - qsizetype(entries.size()) * entry_size) return std::nullopt;
    const std::uint32_t at = std::uint32_t(out.size());
    out += o.bytes(2, std::uint32_t(entries.size()));
    for (const QByteArray& e : entries) out += e;
    out += o.bytes(4, dir->next);
    // Bytes 4 to 7 of the header hold the first directory's offset.
    o.put(out, 4, 4, at);
    return out;
}

std::optional<QByteArray> tiff_description(const QByteArray& tiff) {
    const auto dir = first_directory(tiff);
    if (!dir) return std::nullopt;
    const Order& o = dir->order;
    for (const QByteArray& e : dir->entries) {
        if (o.get(e, 0, 2) != image_description || o.get(e, 2, 2) != ascii) continue;
        const std::uint32_t count = o.get(e, 4, 4);
        QByteArray value;
        if (count <= 4) {
            value = e.mid(8, count);
        } else {
            const std::uint32_t at = o.get(e, 8, 4);
            // A text reaching past the end of the file counts as no description.
            if (qsizetype(at) + qsizetype(count) > tiff.size()) return std::nullopt;
            value = tiff.mid(at, count);
        }
        while (value.endsWith('\0')) value.chop(1);
        return value;
    }
    return std::nullopt;
}
