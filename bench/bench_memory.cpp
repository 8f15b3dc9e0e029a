// SPDX-License-Identifier: GPL-3.0-or-later
// Resident memory of the whole program with a history at the size limit
// (D x N = 2^27 cells), step by step as a user gets there: OK in Options,
// rows arriving, the 2D and 3D pages, OK again, save and load. For each step
// it prints the peak resident set during the step and what stays resident
// after it, read from /proc/self/status (VmHWM, reset before each step through
// /proc/self/clear_refs, and VmRSS). Linux only; needs a display (xvfb-run).
//
//   bench_memory [--bins N] [--csv PATH] [--full]
//
// The depth is 2^27 / N (N 1024 by default); the CSV file is written to PATH
// (default: lumaris_memory.csv in the working directory) and removed at the end.
// 2000 rows arrive, or with --full the whole depth (a file of some GiB).
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/main_window.h"
#include "app/options_window.h"
#include "app/program.h"
#include "bench/cpu_meter.h"
#include "common/limits.h"
#include "sources/test_generator.h"
#include "tests/support/user_home.h"

namespace {

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

double highest = 0;

template <typename Step>
void measure(const char* name, Step step) {
    cpu_meter::reset_peak();
    step();
    settle();
    const double peak = cpu_meter::peak_resident_mb();
    highest = std::max(highest, peak);
    std::printf("%-40s peak %7.0f MiB   after %7.0f MiB\n", name, peak, cpu_meter::resident_mb());
    std::fflush(stdout);
}

void press_ok(Ui_MainWindow& ui, Ui_Options_window& o, int bins, int depth) {
    ui.menu_options->trigger();
    o.length_edit->setText(QString::number(bins));
    o.depth_edit->setText(QString::number(depth));
    o.options_buttonbox->button(QDialogButtonBox::Ok)->click();
}

}  // namespace

int main(int argc, char** argv) {
    // The user's own remembered choices (the trace) must not change what is measured.
    QTemporaryDir home;
    use_home(home.path());
    QApplication app(argc, argv);
    int bins = 1024;
    QString csv = QStringLiteral("lumaris_memory.csv");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--bins")) bins = args[i + 1].toInt();
        if (args[i] == QLatin1String("--csv")) csv = args[i + 1];
    }
    const int depth = int(limits::max_cells / bins);
    const int arriving = args.contains(QLatin1String("--full")) ? depth : 2000;
    std::printf("History at the limit: D %d x N %d = %lld cells (%.0f MiB of doubles)\n", depth,
                bins, static_cast<long long>(depth) * bins, double(depth) * bins * 8 / (1 << 20));

    Program* program = nullptr;
    measure("start-up (600 x 1024)", [&] {
        program = new Program;
        program->window().resize(1000, 760);
        program->window().show();
    });
    Ui_MainWindow& ui = program->ui();
    Ui_Options_window& o = program->options();

    measure("OK in Options to the limit (2D page)", [&] { press_ok(ui, o, bins, depth); });
    const auto rows_arrive = [&] {
        TestGenerator generator;
        std::vector<double> row(static_cast<size_t>(bins));
        for (int i = 0; i < arriving; ++i) {
            generator.make_row(row, 0, 25);
            ui.waterfall.push_row(row);
        }
        ui.redraw();
    };
    measure("rows arrive, 2D redraws", rows_arrive);
    measure("OK again, same values", [&] { press_ok(ui, o, bins, depth); });
    measure("rows arrive again, 2D redraws", rows_arrive);
    measure("3D page", [&] { ui.dimension_radio3->click(); });
    measure("back to the 2D page", [&] { ui.dimension_radio2->click(); });
    measure("save as CSV", [&] {
        ui.ask_save_file_name = [&csv](QString* filter) {
            *filter = QStringLiteral(".csv");
            return csv;
        };
        ui.menu_save->trigger();
    });
    std::printf("   (CSV file: %.0f MiB)\n", double(QFile(csv).size()) / (1 << 20));
    measure("load the CSV file", [&] {
        ui.ask_open_file_name = [&csv] { return csv; };
        ui.menu_load->trigger();
    });
    QFile::remove(csv);
    std::printf("highest peak of all steps: %.0f MiB\n", highest);
    delete program;
    return 0;
}
