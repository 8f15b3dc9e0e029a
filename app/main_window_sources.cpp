// SPDX-License-Identifier: GPL-3.0-or-later
// Handlers of the two sources and the redraw cadence.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/main_window.h"
#include "app/status_line.h"
#include "common/log.h"
#include "common/main_window_text.h"
#include "common/wall_clock.h"
#include "files/spectrum_recorder.h"
#include "views/surface/surface_view.h"
#include "views/trace/spectrum_trace.h"
#include "views/waterfall/waterfall_plot.h"

namespace {
// An automatic attempt that has not connected after this long is given up
// and the next one follows (a host that drops packets would hold it for minutes).
constexpr int kAttemptLimitMs = 10000;
}  // namespace

void Ui_MainWindow::server_connect_button() {
    // Nothing while a connection is open or still being made.
    if (server_connect || spec_client.is_open()) return;
    // Connect while waiting to reconnect: now, and to what the fields say.
    reconnect_timer.stop();
    reconnect_attempt_ = 0;
    log_line(QStringLiteral("Connect"));
    log_line(IP_edit->text());
    log_line(socket_edit->text());
    server_host_ = IP_edit->text();
    server_port_ = socket_edit->text();
    // From now on the test source must not start, or its rows would mix with the stream's.
    test_button->setEnabled(false);
    set_connect_status(ConnectStatus::Connecting);
    status_line->connecting(server_text(), 0);
    spec_client.open(server_host_, server_port_, waterfall_fbins);
}

QString Ui_MainWindow::server_text() const {
    return server_host_ + u':' + server_port_;
}

void Ui_MainWindow::connect() {
    const bool took = spec_client.take_row(row_);
    status_line->tick(took, spec_client.waiting_frames());
    if (!took) return;  // no complete frame yet: nothing to push
    push_and_redraw(row_, false);
}

void Ui_MainWindow::newest_toggled() {
    spec_client.set_newest_only(menu_newest->isChecked());
    status_line->set_newest_only(menu_newest->isChecked());
}

void Ui_MainWindow::reconnect_toggled() {
    // Turned off while waiting to reconnect: as if the server had just gone.
    if (!menu_reconnect->isChecked() && reconnect_attempt_ > 0) {
        timer_stop();
        status_line->ended(reconnect_why_);
    }
}

void Ui_MainWindow::reconnect_later(const QString& why) {
    reconnect_why_ = why;
    attempt_running_ = false;
    spec_client.close();
    set_connect_status(ConnectStatus::Disconnected, why);
    ++reconnect_attempt_;
    const int delay = StreamStatus::retry_delay_ms(reconnect_attempt_);
    reconnect_timer.start(delay);
    status_line->retrying(why, reconnect_attempt_, delay);
}

void Ui_MainWindow::reconnect_timeout() {
    if (attempt_running_) {
        reconnect_later(tr_main("No answer from %1").arg(server_text()));
        return;
    }
    reconnect_now();
}

void Ui_MainWindow::reconnect_now() {
    attempt_running_ = true;
    set_connect_status(ConnectStatus::Connecting);
    status_line->connecting(server_text(), reconnect_attempt_);
    reconnect_timer.start(kAttemptLimitMs);
    spec_client.open(server_host_, server_port_, waterfall_fbins);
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
    if (from_test && page == Page::Waterfall) PlotView->attach_colorbar();
}

void Ui_MainWindow::redraw() {
    feed_view([this] { shown_page().show_history(waterfall); });
    // The trace sits under the 2D page.
    if (page == Page::Waterfall) trace->redraw();
}

void Ui_MainWindow::row_number_set() {
    if (const auto written = set_from_text(row_number_edit->text()))
        row_number_edit->setText(*written);
    else
        warn(refused_title(), refused_text());
}
