// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings_file.h"

#include <optional>

#include "app/ini_file.h"
#include "common/limits.h"
#include "common/log.h"
#include "common/number_text.h"

namespace {
// Moves the viewer's parameters and connection texts between an INI section and the program. When
// reading, each key passes through a helper that either yields a usable value or logs a line and
// leaves the current one in place, so a partly broken file still ends in a complete set. Depth and
// length are the exception: they are also judged as a pair before either is stored. Saving checks
// the socket text first, then fills a fresh INI object and writes it in one go. Both directions
// use the same key constants, so changing one makes values in files already saved unreachable.
const QString main_section = QStringLiteral("main_section");
const QString key_address = QStringLiteral("SERVER_IP_ADDR");
const QString key_socket = QStringLiteral("SOCKET");
const QString key_length = QStringLiteral("Spectrum length");
const QString key_depth = QStringLiteral("Spectrum depth");
const QString key_offset = QStringLiteral("Frequency offset");
const QString key_period = QStringLiteral("Sampling period");
const QString key_amp_min = QStringLiteral("Amplitude minimum");
const QString key_amp_max = QStringLiteral("Amplitude maximum");

void log_missing(const QString& key, const QString& kept) {
    log_line(QStringLiteral("Config key \"%1\" is missing; keeping %2").arg(key, kept));
}

// A value as shown in a log line: a line of a megabyte helps nobody, so a long
// value is cut, with its length.
QString shown_value(const QString& value) {
    constexpr qsizetype shown = 80;
    // Exactly 80 characters are still shown whole; a value of 81 shows its first 80, then "..."
    // and "(81 characters)".
    if (value.size() <= shown) return u'"' + value + u'"';
    return QStringLiteral("\"%1...\" (%2 characters)")
        .arg(value.left(shown), QString::number(value.size()));
}

void log_unreadable(const QString& key, const QString& value, const QString& kind,
                    const QString& kept) {
    // All four strings go into a single arg call, which substitutes in one pass. With chained
    // calls, a value of "%3" from the file would itself be replaced by the next argument.
    log_line(QStringLiteral("Config key \"%1\" = %2 is not %3; keeping %4")
                 .arg(key, shown_value(value), kind, kept));
}

// An integer key within [low, high], or nullopt after logging why the start value stays.
std::optional<int> read_int_key(const IniFile& ini, const QString& key, std::int64_t low,
                                std::int64_t high, int start) {
    const QString kept = QString::number(start);
    const auto text = ini.value(main_section, key);
    if (!text) {
        log_missing(key, kept);
        return std::nullopt;
    }
    const auto v = read_integer(*text);
    if (!v) {
        log_unreadable(key, *text, QStringLiteral("an integer"), kept);
        return std::nullopt;
    }
    // Both bounds are inclusive: with low at 1, a text of "0" is refused and "1" is taken. The
    // test comes before the cast to int, so a number too large for int is logged and refused
    // instead of being narrowed to some other value.
    if (*v < low || *v > high) {
        log_line(QStringLiteral("Config key \"%1\" = %2 is outside %3 ... %4; keeping %5")
                     .arg(key)
                     .arg(*v)
                     .arg(low)
                     .arg(high)
                     .arg(kept));
        return std::nullopt;
    }
    return static_cast<int>(*v);
}

// Assigns the field itself, unlike the integer helper, which leaves that to its caller. Both early
// returns leave the field untouched.
void read_real_key(const IniFile& ini, const QString& key, RealParameter& field) {
    const auto text = ini.value(main_section, key);
    if (!text) {
        log_missing(key, field.text());
        return;
    }
    const auto v = read_real(*text);
    if (!v) {
        log_unreadable(key, *text, QStringLiteral("a number"), field.text());
        return;
    }
    field = RealParameter::from_text(*v);
}

// Nullopt means the key is absent, which has then been logged; a value found is handed back as it
// stands, with no check on its content.
std::optional<QString> read_text_key(const IniFile& ini, const QString& key, const QString& start) {
    const auto text = ini.value(main_section, key);
    if (!text) log_missing(key, start);
    return text;
}

// Names a and b give ['a', 'b']; an empty list gives [].
QString quoted_list(const QStringList& names) {
    QStringList quoted;
    for (const QString& n : names) quoted << u'\'' + n + u'\'';
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}
}  // namespace

void read_settings(const QString& path, ViewerParameters& p) {
    const IniFile ini = IniFile::read(path);
    log_line(QStringLiteral("Sections: ") + quoted_list(ini.sections()));
    // One line stands for the whole missing section, where going on would log each key as missing.
    // Nothing in p has been changed at this point.
    if (!ini.has_section(main_section)) {
        log_line(QStringLiteral("Main section does not exist in config."));
        return;
    }
    if (const auto address = read_text_key(ini, key_address, p.ip_adr)) {
        log_line(*address);
        p.ip_adr = *address;
    }
    if (const auto socket = read_text_key(ini, key_socket, p.ip_socket)) {
        log_line(*socket);
        p.ip_socket = *socket;
    }
    const auto depth = read_int_key(ini, key_depth, 1, limits::max_depth, p.waterfall_depth);
    const auto length = read_int_key(ini, key_length, 1, limits::max_bins, p.waterfall_fbins);
    // A key that was missing or refused takes part with its current value. If p holds 600 x 1024
    // and only a length of 2048 is read, the pair tested next is 600 x 2048.
    const int new_depth = depth.value_or(p.waterfall_depth);
    const int new_length = length.value_or(p.waterfall_fbins);
    // Each number may be within its own limit while their product is too large for the history.
    // The two are therefore stored together or not at all; taking just one could pair it with a
    // start value it was never tested against.
    if (limits::history_fits(new_depth, new_length)) {
        p.waterfall_depth = new_depth;
        p.waterfall_fbins = new_length;
    } else {
        log_line(
            QStringLiteral("Config keys \"%1\" x \"%2\" = %3 x %4 exceed %5 cells; keeping %6 x %7")
                .arg(key_depth, key_length)
                .arg(new_depth)
                .arg(new_length)
                .arg(limits::max_cells)
                .arg(p.waterfall_depth)
                .arg(p.waterfall_fbins));
    }
    read_real_key(ini, key_offset, p.freq_offset);
    if (const auto period =
            read_int_key(ini, key_period, 1, limits::max_period_ms, p.sampling_period))
        p.sampling_period = *period;
    read_real_key(ini, key_amp_min, p.amp_min);
    read_real_key(ini, key_amp_max, p.amp_max);
    // Comes after the last key is taken, so it works on the values just read and not on the start
    // values.
    p.update_freq_scale();
}

SettingsSaveResult save_settings(const QString& path, const QString& ip_text,
                                 const QString& socket_text, const ViewerParameters& p) {
    log_line(QStringLiteral("Saving configuration"));
    // Parsed before anything else, so a bad socket text returns with the existing file untouched.
    const auto socket = read_integer(socket_text);
    if (!socket)
        return {false, QStringLiteral("The Socket field \"%1\" is not a whole number; the "
                                      "configuration was not saved.")
                           .arg(socket_text)};
    IniFile ini;
    // A copy, because replace edits the string in place; "a%b" is stored as "a%%b".
    QString address = ip_text;
    // "%" starts a reference when read back; doubled it reads as itself.
    address.replace(u'%', QStringLiteral("%%"));
    ini.set(main_section, key_address, address);
    ini.set(main_section, key_socket, QString::number(*socket));
    ini.set(main_section, key_length, QString::number(p.waterfall_fbins));
    ini.set(main_section, key_depth, QString::number(p.waterfall_depth));
    // Reals are written through their own text. QString::number on a double keeps six significant
    // digits by default, so 1234567.5 would be stored as 1.23457e+06.
    ini.set(main_section, key_offset, p.freq_offset.text());
    ini.set(main_section, key_period, QString::number(p.sampling_period));
    ini.set(main_section, key_amp_min, p.amp_min.text());
    ini.set(main_section, key_amp_max, p.amp_max.text());
    QString error;
    if (!ini.write(path, &error))
        return {
            false,
            QStringLiteral("The configuration could not be saved to \"%1\": %2").arg(path, error)};
    return {true, {}};
}
