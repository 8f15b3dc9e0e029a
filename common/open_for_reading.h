// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QFile;

// Opens file (its name already set) to read it whole, refusing what is not a
// plain file: a folder, a device, a socket or a named pipe. Opening a pipe
// nobody writes to would wait for ever; here it is refused at once.
// On failure *error says why, naming the file.
bool open_for_reading(QFile& file, QString* error);
