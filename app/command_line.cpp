// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <QCommandLineParser>

#include "common/program_version.h"

std::optional<QString> CommandLine::info_text(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's own options are single-dash words ("-platform", "-reverse"): read
    // them as unknown long options, never as bundles of short ones.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringList{"v", "version"});
    parser.addOptions({help, version});
    // parse() reports problems only through its return value, while process() would print a
    // message and end the program. Options it knows are still recorded when unknown ones stand
    // beside them.
    parser.parse(arguments);  // unknown options are Qt's or for nobody: not an error here
    // Help is asked for first, so "-v -h" gives the help text alone.
    if (parser.isSet(help)) return help_text();
    if (parser.isSet(version)) return version_text();
    return std::nullopt;
}

QString CommandLine::help_text() {
    return QStringLiteral(
        "Usage: lumaris [options] [Qt options]\n"
        "Watches a live frequency spectrum as a waterfall: connects to a spectrum server\n"
        "(frames of the sync byte 127 and N code bytes) and shows the recent spectra as a\n"
        "2D colour image or a 3D surface. Settings are read from SPECTRUM_PLOT.INI in\n"
        "the working directory.\n"
        "\n"
        "Options:\n"
        "  -h, --help     Show this help and exit.\n"
        "  -v, --version  Show the version and the licence and exit.\n"
        "\n"
        "Qt's standard options are accepted too, for example -platform NAME, -style NAME,\n"
        "-geometry WxH+X+Y, -reverse.\n"
        "\n"
        "Keys: Ctrl+O load a file, Ctrl+S save as, Ctrl+Q exit; Return in a field presses\n"
        "its group's button (Connect, Crop, Set).\n");
}

QString CommandLine::version_text() {
    return program_version_text(QStringLiteral("lumaris"));
}
