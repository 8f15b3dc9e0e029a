// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, built as main() builds it, recording with the test
// source at a short period, for a test that kills it mid-recording. Prints
// one line per row taken, flushed at once: "row <index> <time ms> <first
// level> <last level>".
// Usage: record_harness LOG_PATH PERIOD_MS
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <cstdio>

#include "app/main_window.h"
#include "app/program.h"
#include "common/number_text.h"
#include "files/spectrum_recorder.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: record_harness LOG_PATH PERIOD_MS\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    Program program;
    Ui_MainWindow& ui = program.ui();
    ui.sampling_period = std::atoi(argv[2]);
    ui.ask_record_file_name = [path] { return path; };
    ui.menu_record->trigger();
    if (!ui.recorder->recording()) {
        std::fputs("not recording\n", stderr);
        return 2;
    }
    // Connected after the program's own handler: runs once the row is in.
    QObject::connect(&ui.timer_test, &QTimer::timeout, [&ui] {
        const auto row = ui.waterfall.row(0);
        std::printf("row %llu %lld %s %s\n", (unsigned long long)(ui.waterfall.pushes() - 1),
                    (long long)ui.waterfall.row_time(0), real_text(row.front()).c_str(),
                    real_text(row.back()).c_str());
        std::fflush(stdout);
    });
    ui.menu_test->trigger();
    ui.test_button->click();
    return app.exec();
}
