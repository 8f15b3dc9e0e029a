// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>

// The main window's own texts (its form, controller and status line), in the
// translation context of its form.
inline QString tr_main(const char* text) {
    return QCoreApplication::translate("MainWindow", text);
}
