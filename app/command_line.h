// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The viewer's own command-line options, --help and --version, looked at
// before the application object exists so that they work without a display.
// Everything else on the command line is left alone: the arguments go to
// QApplication unchanged, so Qt's standard options (-platform, -style,
// -geometry, ...) keep working.
class CommandLine {
  public:
    // The text to print and exit with status 0, or nothing when the program
    // should start. arguments[0] is the program name.
    static std::optional<QString> info_text(const QStringList& arguments);

    static QString help_text();
    static QString version_text();
};
