// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// A small INI reader and writer.
//
// Reading: "[name]" starts a section (names compared with case); "key = value" or
// "key: value" lines, spaces around key and value dropped, key names compared
// without case (kept in lower case); lines whose first non-space character is "#"
// or ";" are comments; blank lines are ignored; a line indented deeper than its
// key's line continues that key's value (joined with a line break); a "#" or ";"
// after a value belongs to the value. A repeated section adds to the first one and a
// repeated key replaces the earlier value. Lines before any section header and
// lines that are neither header nor key line are ignored.
//
// Values: "%%" stands for "%" and "%(name)s" for the value of key name in the
// same section or in DEFAULT, expanded again up to a fixed depth, so a key
// that refers to itself ends instead of looping; a reference that cannot be
// expanded and any other "%" are kept as written.
//
// The section DEFAULT lends its keys to every other section and is not listed.
class IniFile {
  public:
    static IniFile parse(const QString& text);
    // A missing or unreadable file, or one that is not a plain file (a folder,
    // a pipe), reads as a file without sections.
    static IniFile read(const QString& path);

    // Section names in the order they first appear, without DEFAULT.
    QStringList sections() const;
    bool has_section(const QString& section) const;

    // The value with "%" references expanded, falling back to DEFAULT.
    std::optional<QString> value(const QString& section, const QString& key) const;
    // The value as written in the file, falling back to DEFAULT.
    std::optional<QString> raw_value(const QString& section, const QString& key) const;

    // Adds the section if needed; the key is stored in lower case. Values are
    // written as given: a literal "%" must be passed as "%%" to read back the same.
    void set(const QString& section, const QString& key, const QString& value);

    // "[section]", then "key = value" lines, then one empty line, per section.
    QString to_text() const;
    // Writes to_text() in the system's text encoding through a temporary file,
    // so a failed write leaves the old file as it was; in a folder where no
    // temporary file may be created, a writable file is overwritten in place.
    bool write(const QString& path, QString* error) const;

    static constexpr int max_interpolation_depth = 10;
    // References expanded for one value at most; stops a file of keys that
    // each refer many times to the next from taking exponential time.
    static constexpr int max_interpolations = 1000;

  private:
    struct Section {
        QString name;
        std::vector<std::pair<QString, QString>> entries;  // lower-case key, raw value

        const QString* find(const QString& lower_key) const;
        QString* find(const QString& lower_key);
    };

    const Section* find_section(const QString& name) const;
    Section& section_for(const QString& name);
    QString expand(const QString& section, const QString& raw, QStringList& active,
                   int& budget) const;

    std::vector<Section> sections_;
};
