// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <cstdio>

#include "app/command_line.h"
#include "app/program.h"

// Answers help and version requests before any QApplication is made; otherwise creates the
// application first, then Program, and runs the event loop until exit.
int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto text = CommandLine::info_text(arguments)) {
        std::fputs(text->toLocal8Bit().constData(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    Program program;
    return app.exec();
}
