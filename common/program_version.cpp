// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/program_version.h"

#ifndef LUMARIS_VERSION
#error "LUMARIS_VERSION must give the program's version"
#endif

QString program_version_text(const QString& program) {
    // The program links QCustomPlot (GPL-3.0) and FFTW (GPL-2.0-or-later):
    // GPL 3 or later is the licence both allow for the whole.
    return program + QStringLiteral(" " LUMARIS_VERSION
                                    "\n"
                                    "Copyright (C) 2026 Lumaris developers\n"
                                    "License GPL-3.0-or-later "
                                    "<https://www.gnu.org/licenses/gpl-3.0.html>\n"
                                    "This is free software: you are free to change and "
                                    "redistribute it.\n"
                                    "There is NO WARRANTY, to the extent permitted by law.\n");
}
