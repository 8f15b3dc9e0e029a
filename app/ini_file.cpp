// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ini_file.h"

#include <QFile>

#include "common/open_for_reading.h"
#include "common/safe_save.h"

namespace {
// Reads INI text into an ordered list of sections, looks values up with DEFAULT as fallback, and
// writes the list back as text. parse stores values raw; "%" references are resolved only when
// value asks for them, through expand, which calls raw_value again for each name it meets.
// Sections and keys sit in vectors and are searched one by one, so file order survives a read and
// a write. Keys are lower-cased on the way in and again on each lookup.
const QString default_section = QStringLiteral("DEFAULT");

// Leading spaces and tabs, each counted as one.
qsizetype indentation(const QString& line) {
    // A tab weighs no more than a space: after a key behind one tab, a line behind four spaces has
    // 4 against 1 and continues the value.
    qsizetype n = 0;
    while (n < line.size() && (line[n] == u' ' || line[n] == u'\t')) ++n;
    return n;
}
}  // namespace

// Compares exactly, so the caller must lower the key first. The pointer lasts only until an entry
// is added to the section.
const QString* IniFile::Section::find(const QString& lower_key) const {
    for (const auto& [k, v] : entries)
        if (k == lower_key) return &v;
    return nullptr;
}

// Lets parse and set overwrite a value in place, which keeps the key at its first position.
QString* IniFile::Section::find(const QString& lower_key) {
    for (auto& [k, v] : entries)
        if (k == lower_key) return &v;
    return nullptr;
}

IniFile IniFile::parse(const QString& text) {
    IniFile ini;
    Section* section = nullptr;
    QString* value = nullptr;  // the value a deeper indented line continues
    qsizetype key_indent = 0;  // indentation of that value's key line
    // CR LF, LF and a lone CR (old Mac files) all end a line.
    QString unified = text;
    // CR LF is folded first, so that it becomes one line end and not two.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const auto lines = QStringView(unified).split(u'\n');
    for (QStringView view : lines) {
        const QString line = view.toString();
        const QString stripped = line.trimmed();
        // Skipped before value is touched, so a blank or comment line inside a continued value
        // does not end it.
        if (stripped.isEmpty() || stripped.front() == u'#' || stripped.front() == u';') continue;
        // A file indented as a whole still has its keys on their own lines.
        const qsizetype indent = indentation(line);
        // Measured against the key line, not the line before: after "k = a" at indent 0, "b" at 4
        // and "c" at 2 both join, giving three lines. A deeper line that looks like a header or a
        // key is joined as well.
        if (value && indent > key_indent) {
            value->append(u'\n').append(stripped);
            continue;
        }
        value = nullptr;
        // The last bracket closes the name, so "[a]b]" names "a]b" and text after it is dropped.
        // "[]" has close at 1 and is not taken as a header.
        const qsizetype close = stripped.lastIndexOf(u']');
        if (stripped.front() == u'[' && close > 1) {
            // Adding a section can move the others in memory; that is harmless here because
            // section is replaced and value was cleared above.
            section = &ini.section_for(stripped.mid(1, close - 1));
            continue;
        }
        // The first separator of either kind wins: "a:b=c" gives key "a" and value "b=c".
        qsizetype sep = 0;
        while (sep < stripped.size() && stripped[sep] != u'=' && stripped[sep] != u':') ++sep;
        // Key lines before any section and lines without a separator carry nothing.
        if (!section || sep == stripped.size()) continue;
        const QString key = stripped.left(sep).trimmed().toLower();
        if (key.isEmpty()) continue;
        const QString v = stripped.mid(sep + 1).trimmed();
        key_indent = indent;
        value = section->find(key);
        if (value) {
            *value = v;
        } else {
            section->entries.emplace_back(key, v);
            // Taken after the insertion, which may have moved the older entries.
            value = &section->entries.back().second;
        }
    }
    return ini;
}

IniFile IniFile::read(const QString& path) {
    QFile file(path);
    if (!open_for_reading(file, nullptr)) return {};
    return parse(QString::fromLocal8Bit(file.readAll()));
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const auto& s : sections_)
        if (s.name != default_section) names << s.name;
    return names;
}

bool IniFile::has_section(const QString& section) const {
    return section != default_section && find_section(section);
}

// Falls back to DEFAULT even when the section itself does not exist; value rejects that case
// before it calls this.
std::optional<QString> IniFile::raw_value(const QString& section, const QString& key) const {
    const QString lower = key.toLower();
    if (const Section* s = find_section(section))
        if (const QString* v = s->find(lower)) return *v;
    if (const Section* d = find_section(default_section))
        if (const QString* v = d->find(lower)) return *v;
    return std::nullopt;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    if (section != default_section && !has_section(section)) return std::nullopt;
    const auto raw = raw_value(section, key);
    if (!raw) return std::nullopt;
    // The key counts as being expanded from the start, so "a = %(a)s" keeps its reference as text.
    QStringList active{key.toLower()};
    int budget = max_interpolations;
    return expand(section, *raw, active, budget);
}

// Scans once from left to right. active holds the chain of keys now open, while budget is shared
// by the whole recursion. With "dir = /x", the value "%(dir)s/50%%" becomes "/x/50%".
QString IniFile::expand(const QString& section, const QString& raw, QStringList& active,
                        int& budget) const {
    QString out;
    out.reserve(raw.size());
    const qsizetype n = raw.size();
    for (qsizetype i = 0; i < n;) {
        if (raw[i] != u'%') {
            out += raw[i++];
            continue;
        }
        if (i + 1 < n && raw[i + 1] == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        if (i + 1 < n && raw[i + 1] == u'(') {
            const qsizetype close = raw.indexOf(QStringLiteral(")s"), i + 2);
            if (close >= 0) {
                const QString name = raw.mid(i + 2, close - i - 2).toLower();
                const auto ref = raw_value(section, name);
                // A key already being expanded would loop; past the depth or the
                // budget the reference stays as written.
                if (ref && !active.contains(name) && active.size() <= max_interpolation_depth &&
                    budget > 0) {
                    // active starts with one key, so ten references can be nested and an eleventh
                    // stays as text.
                    --budget;
                    active.push_back(name);
                    out += expand(section, *ref, active, budget);
                    // Taken off again so that the same key can be used twice side by side, as in
                    // "%(a)s%(a)s".
                    active.pop_back();
                    i = close + 2;
                    continue;
                }
            }
        }
        // Only the "%" is copied; the rest of a refused reference follows as ordinary characters.
        out += u'%';
        ++i;
    }
    return out;
}

void IniFile::set(const QString& section, const QString& key, const QString& value) {
    Section& s = section_for(section);
    const QString lower = key.toLower();
    if (QString* v = s.find(lower))
        *v = value;
    else
        s.entries.emplace_back(lower, value);
}

QString IniFile::to_text() const {
    QString text;
    for (const auto& s : sections_) {
        text += u'[' + s.name + QStringLiteral("]\n");
        for (const auto& [k, v] : s.entries) {
            QString value = v;
            // Later lines of a value are indented so they read back as continuation.
            value.replace(u'\n', QStringLiteral("\n\t"));
            text += k + QStringLiteral(" = ") + value + u'\n';
        }
        text += u'\n';
    }
    return text;
}

bool IniFile::write(const QString& path, QString* error) const {
    SafeSave file(path);
    // The steps stop at the first failure, so commit is reached only after the whole text was
    // written.
    if (!file.open(QIODevice::Text) || !file.write(to_text().toLocal8Bit()) || !file.commit()) {
        if (error) *error = file.error();
        return false;
    }
    return true;
}

const IniFile::Section* IniFile::find_section(const QString& name) const {
    for (const auto& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

// The reference is good only until another section is added, since the vector may then move.
IniFile::Section& IniFile::section_for(const QString& name) {
    for (auto& s : sections_)
        if (s.name == name) return s;
    sections_.push_back(Section{name, {}});
    return sections_.back();
}
