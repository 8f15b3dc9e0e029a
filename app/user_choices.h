// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

// The user's own choices, remembered from one run to the next in the
// platform's standard place for per-user settings (Qt's convention for an
// organisation and an application; on Linux $XDG_CONFIG_HOME/Lumaris/
// Lumaris.conf). They are kept apart from SPECTRUM_PLOT.INI, which holds the
// parameters a user saves on purpose. A choice never made reads as its
// default (off for the menu's options), so without this file the program
// starts as it always has.
class UserChoices {
  public:
    // The keys; a new choice adds its own here.
    static constexpr const char* spectrum_trace = "menu/spectrum_trace";
    static constexpr const char* newest_frame_only = "menu/newest_frame_only";
    static constexpr const char* reconnect_automatically = "menu/reconnect_automatically";
    static constexpr const char* clock_time_axis = "menu/clock_time_axis";
    static constexpr const char* local_time = "menu/local_time";
    // In Hz; absent when none is set.
    static constexpr const char* centre_frequency = "menu/centre_frequency_hz";

    UserChoices();
    ~UserChoices();
    UserChoices(const UserChoices&) = delete;
    UserChoices& operator=(const UserChoices&) = delete;

    bool is_on(const char* key) const;
    void set_on(const char* key, bool on);
    QVariant value(const char* key, const QVariant& fallback = {}) const;
    // Written to the file at once: Exit ends the process without the usual
    // clean-up, which would otherwise write it.
    void set_value(const char* key, const QVariant& value);
    // Forgets a choice: it reads as its default again. Written at once too.
    void remove(const char* key);

    // Where the choices are kept.
    QString file_name() const;

  private:
    std::unique_ptr<QSettings> settings_;
};
