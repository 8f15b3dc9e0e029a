// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <memory>

class Ui_MainWindow;
class Ui_Options_window;

// The whole program on an existing QApplication, built as main() builds it:
// the main window, the options dialog and both form-and-controller objects.
// Tests and harnesses create one of these to drive the real program.
class Program {
  public:
    // settings_path: the settings file to read, relative to the working directory.
    explicit Program(const QString& settings_path = QStringLiteral("SPECTRUM_PLOT.INI"));
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    QMainWindow& window() { return *window_; }
    QDialog& options_dialog() { return *options_dialog_; }
    Ui_MainWindow& ui() { return *ui_; }
    Ui_Options_window& options() { return *options_; }

  private:
    std::unique_ptr<QMainWindow> window_;
    std::unique_ptr<QDialog> options_dialog_;
    std::unique_ptr<Ui_Options_window> options_;
    std::unique_ptr<Ui_MainWindow> ui_;
};
