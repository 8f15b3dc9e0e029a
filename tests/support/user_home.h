// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps the per-user settings of tests and benchmarks away from the real user's.
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <QString>

// The per-user settings (the menu's remembered choices) of a program built
// here, or of a child process given env, go to home/.config: never to the
// real user's. HOME and XDG_CONFIG_HOME are what Qt reads the place from;
// QSettings keeps the place it found first, so it is told too.
inline void use_home(const QString& home, QProcessEnvironment* env = nullptr) {
    const QString config = home + QStringLiteral("/.config");
    QDir().mkpath(config);
    if (env) {
        env->insert(QStringLiteral("HOME"), home);
        env->insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        return;
    }
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
}
