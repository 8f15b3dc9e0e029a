// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the viewer and the demo server print for --version: the program's
// name and version, who holds the copyright and the licence. Both programs
// print the same terms, so they are written once, here.
QString program_version_text(const QString& program);
