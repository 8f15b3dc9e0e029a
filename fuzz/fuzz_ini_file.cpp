// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary text to the INI reader and expands every value of every
// section, so "%(name)s" references that loop, nest or fan out are all tried.
// A file written from what was read must read back the same, and a value
// without "%" must expand to itself.

#include <QSet>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/ini_file.h"

namespace {
void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Key names of a section, from its own lines (the reader has no key listing).
QStringList keys_of(const QString& text) {
    QSet<QString> keys;
    for (QStringView line : QStringView(text).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        const qsizetype colon = line.indexOf(u':');
        qsizetype sep = eq < 0 ? colon : (colon < 0 ? eq : std::min(eq, colon));
        if (sep > 0) keys.insert(line.left(sep).trimmed().toString().toLower());
    }
    return keys.values();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const IniFile ini = IniFile::parse(text);
    const QStringList keys = keys_of(text);
    QStringList sections = ini.sections();
    sections << QStringLiteral("DEFAULT");

    const IniFile again = IniFile::parse(ini.to_text());
    check(again.sections() == ini.sections(), "sections changed in a round trip");
    for (const QString& section : sections) {
        for (const QString& key : keys) {
            const auto raw = ini.raw_value(section, key);
            const auto value = ini.value(section, key);
            check(again.raw_value(section, key) == raw, "a value changed in a round trip");
            if (!raw) continue;
            if (section != QLatin1String("DEFAULT"))
                check(value.has_value(), "a value that is there does not expand");
            if (value && !raw->contains(u'%')) check(*value == *raw, "a plain value changed");
        }
    }
    return 0;
}
