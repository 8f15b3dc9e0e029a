// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"

#include <csignal>

#include "app/main_window.h"
#include "app/options_window.h"
#include "views/waterfall/waterfall_plot.h"

Program::Program(const QString& settings_path) {
#ifdef SIGXFSZ
    // A file size limit (ulimit -f) must end a save or a recording with a
    // warning, as a full disk does, not end the process and lose the history.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Global plotting options: antialiased drawing off (images are row-major by design).
    WaterfallPlot::set_global_antialiasing(false);

    window_ = std::make_unique<QMainWindow>();
    options_dialog_ = std::make_unique<QDialog>();
    options_ = std::make_unique<Ui_Options_window>();
    options_->setupUi(options_dialog_.get());

    ui_ = std::make_unique<Ui_MainWindow>();
    ui_->settings_path = settings_path;
    ui_->setupUi(window_.get(), options_dialog_.get(), options_.get());
    window_->show();
}

Program::~Program() {
    // The controller goes first: it stops its timers and closes the socket
    // while the widgets it points to still exist.
    ui_.reset();
    window_.reset();
    options_dialog_.reset();
    options_.reset();
}
