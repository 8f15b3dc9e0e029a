// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class Ui_MainWindow;

// The main window's keyboard and help conventions: shortcuts on the menu
// entries (Ctrl+O, Ctrl+S, Ctrl+Q), Return in a field presses its group's
// button, and tooltips on the controls whose meaning is not obvious.
class ControlHelp {
  public:
    // Called once the widgets and their handlers exist.
    static void install(Ui_MainWindow& ui);
};
