// SPDX-License-Identifier: GPL-3.0-or-later
// Handlers of the axes' opt-in readings: clock time and the centre frequency.
#include <QAction>

#include "app/centre_dialog.h"
#include "app/main_window.h"
#include "app/user_choices.h"
#include "views/trace/spectrum_trace.h"
#include "views/waterfall/waterfall_plot.h"

void Ui_MainWindow::clock_axis_toggled() {
    const bool clock = menu_clock_axis->isChecked();
    // "Local time" is a choice of the clock axis; kept as chosen while it is off.
    menu_local_time->setEnabled(clock);
    PlotView->set_clock_axis(clock, menu_local_time->isChecked());
}

void Ui_MainWindow::show_centre_dialog() {
    if (!centre_dialog) {
        centre_dialog = new CentreDialog(centralwidget);
        QObject::connect(centre_dialog, &CentreDialog::centre_chosen, this,
                         &Ui_MainWindow::set_centre_frequency);
    }
    centre_dialog->open_with(centre_frequency_hz);
}

void Ui_MainWindow::set_centre_frequency(double centre_hz) {
    show_centre_frequency(centre_hz);
    if (centre_hz > 0)
        user_choices->set_value(UserChoices::centre_frequency, centre_hz);
    else
        user_choices->remove(UserChoices::centre_frequency);
}

void Ui_MainWindow::show_centre_frequency(double centre_hz) {
    // The recording takes it from the next row on.
    centre_frequency_hz = centre_hz;
    PlotView->set_centre_frequency(centre_hz);
    trace->frequencies_changed();
}
