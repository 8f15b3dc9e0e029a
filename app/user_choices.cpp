// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/user_choices.h"

#include <QSettings>

// Wraps one QSettings object, turning Latin-1 keys into strings and syncing after each change.
// On/off choices take the same path as other values, with false as the fallback.
UserChoices::UserChoices()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Lumaris"), QStringLiteral("Lumaris"))) {
}

// Defined here, where QSettings is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
UserChoices::~UserChoices() = default;

bool UserChoices::is_on(const char* key) const {
    return value(key, false).toBool();
}

void UserChoices::set_on(const char* key, bool on) {
    set_value(key, on);
}

QVariant UserChoices::value(const char* key, const QVariant& fallback) const {
    return settings_->value(QString::fromLatin1(key), fallback);
}

void UserChoices::set_value(const char* key, const QVariant& value) {
    settings_->setValue(QString::fromLatin1(key), value);
    settings_->sync();
}

void UserChoices::remove(const char* key) {
    settings_->remove(QString::fromLatin1(key));
    settings_->sync();
}

QString UserChoices::file_name() const {
    return settings_->fileName();
}
