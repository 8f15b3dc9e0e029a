// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "common/viewer_parameters.h"

// The settings file: one section "main_section" with the connection texts and
// the six viewer parameters.
inline constexpr const char* settings_file_name = "SPECTRUM_PLOT.INI";

// Reads the settings into p and logs what it found. A value that does not read
// as a number of its kind, a missing key, or a length, depth or period the
// history or the timers cannot take keeps that start value and logs one line
// naming the key. Reals read here are later written as reals ("9600.0").
void read_settings(const QString& path, ViewerParameters& p);

struct SettingsSaveResult {
    bool ok = false;
    QString error;  // why nothing was saved, for the warning box
};

// Writes "main_section" with the eight keys, replacing the whole file. The
// socket text must read as an integer and is written as one ("08888" gives
// "8888"); otherwise nothing is written.
SettingsSaveResult save_settings(const QString& path, const QString& ip_text,
                                 const QString& socket_text, const ViewerParameters& p);
