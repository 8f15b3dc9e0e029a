// Handlers of the two sources and the redraw cadence.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/main_window.h"
#include "common/log.h"
#include "common/wall_clock.h"
#include "files/spectrum_recorder.h"
#include "views/spectrum_trace.h"
#include "views/surface_view.h"
#include "views/waterfall_plot.h"

void Ui_MainWindow::server_connect_button() {
    // Nothing while a connection is open or still being made.
    if (server_connect || spec_client.is_open()) return;
    log_line(QStringLiteral("Connect"));
    log_line(IP_edit->text());
    log_line(socket_edit->text());
    // From now on the test source must not start, or its rows would mix with the stream's.
    test_button->setEnabled(false);
    set_connect_status(ConnectStatus::Connecting);
    spec_client.open(IP_edit->text(), socket_edit->text(), waterfall_fbins);
}

void Ui_MainWindow::connect() {
    if (!spec_client.take_row(row_)) return;  // no complete frame yet: nothing to push
    push_and_redraw(row_, false);
}

void Ui_MainWindow::test_toggled() {
    test_button->setVisible(test_button->isHidden());
}

void Ui_MainWindow::test_button_clicked() {
    connect_button->setEnabled(false);
    trace->reset_holds();
    timer_test_start();
}

void Ui_MainWindow::test() {
    row_.resize(size_t(waterfall_fbins));
    generator_.make_row(row_, amp_min, amp_max);
    push_and_redraw(row_, true);
}

void Ui_MainWindow::push_and_redraw(const std::vector<double>& row, bool from_test) {
    const std::int64_t taken = wall_clock_ms();
    waterfall.push_row(row, taken);
    if (recorder->recording())
        recorder->add_row(taken, waterfall.row(0),
                          {centre_frequency_hz, freq_offset.value(), waterfall_fbins});
    trace->row_pushed();
    if (!row_pushed()) return;
    redraw();
    // The test source puts the colour bar's map and levels back on the image.
    if (from_test && dimension_radio2->isChecked()) PlotView->attach_colorbar();
}

void Ui_MainWindow::redraw() {
    if (dimension_radio2->isChecked()) {
        feed_view([this] { PlotView->update_image(waterfall); });
        trace->redraw();
    } else if (dimension_radio3->isChecked()) {
        feed_view([this] { threeDWidget->update_surface(waterfall); });
    }
}

void Ui_MainWindow::row_number_set() {
    if (const auto written = set_from_text(row_number_edit->text()))
        row_number_edit->setText(*written);
    else
        warn(refused_title(), refused_text());
}
