// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/control_help.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>

#include "app/main_window.h"
#include "common/main_window_text.h"

namespace {
// Return (or Enter) in the field presses the button; a disabled button stays unpressed.
void return_presses(QLineEdit* field, QPushButton* button) {
    // Goes through click() so that Return emits the button's own clicked signal and reaches
    // whatever handler is wired to it, with no second path to keep in step.
    QObject::connect(field, &QLineEdit::returnPressed, button, &QPushButton::click);
}
}  // namespace

// The widget pointers are used at once, so they must all have been created before. Call it once
// per window: a second call would connect Return again, and one key press would then click the
// button twice.
void ControlHelp::install(Ui_MainWindow& ui) {
    // The shortcuts sit on the menu actions, so a key press emits the same triggered signal as a
    // click on the entry.
    ui.menu_load->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    ui.menu_save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ui.menu_exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // The four limits share one button, so Return in whichever of them is being edited presses
    // Crop.
    for (QLineEdit* field : {ui.f1_edit, ui.f2_edit, ui.t1_edit, ui.t2_edit})
        return_presses(field, ui.crop_button);
    return_presses(ui.row_number_edit, ui.row_number_button);
    return_presses(ui.IP_edit, ui.connect_button);
    return_presses(ui.socket_edit, ui.connect_button);

    // The texts are plain literals here and pass through tr_main in the loop below. A further
    // tooltip needs one more row and no other change.
    const struct {
        QWidget* widget;
        const char* text;
    } tips[] = {
        {ui.IP_edit, "Address or host name of the spectrum server"},
        {ui.socket_edit, "TCP port of the spectrum server"},
        {ui.connect_button,
         "Connect to the server; one received spectrum becomes the newest row each sampling "
         "period"},
        {ui.saveconf_button,
         "Write the server address, the port and the Options parameters to SPECTRUM_PLOT.INI, "
         "read at the next start"},
        {ui.test_button, "Add synthetic spectra without a server"},
        {ui.stop_button, "Stop receiving or testing and close the connection"},
        {ui.f1_edit, "Lowest frequency shown, in kHz from the centre"},
        {ui.f2_edit, "Highest frequency shown, in kHz from the centre"},
        {ui.t1_edit, "Start of the time span shown, in seconds before the newest row"},
        {ui.t2_edit, "End of the time span shown, in seconds before the newest row"},
        {ui.crop_button, "Show only the band and the time span above"},
        {ui.reset_button, "Show the whole history and refill the fields"},
        {ui.antialiasing_checkbox, "Draw the plot with smoothed edges"},
        {ui.interpolation_checkbox, "Blend neighbouring cells instead of sharp blocks"},
        {ui.cursor_checkbox, "Cross-hair that reads the frequency, time and level under the mouse"},
        {ui.colormap_combobox, "Colours for the levels of the 2D plot"},
        {ui.row_number_edit, "Redraw the view once every this many received rows"},
        {ui.row_number_button, "Use the number of drawn rows in the field"},
    };
    // Each text is set once, when install runs; nothing here refreshes it later.
    for (const auto& tip : tips) tip.widget->setToolTip(tr_main(tip.text));
}
