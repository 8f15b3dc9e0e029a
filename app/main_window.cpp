// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#include "app/control_help.h"
#include "app/options_window.h"
#include "app/settings_file.h"
#include "app/status_line.h"
#include "app/user_choices.h"
#include "common/log.h"
#include "common/main_window_text.h"
#include "files/spectrum_recorder.h"
#include "views/scales/frequency_labels.h"

// Builds the viewer's main window and ties its controls, timers and stream client to their
// handlers. setupUi works in a fixed order: settings, the history buffer sized from them, widgets,
// signal wiring, and last the remembered choices. After that timer_connect ticks while a stream is
// connected and timer_test drives the test source, both at sampling_period. The client's signals
// move the connection state, kept in server_connect, reconnect_attempt_, attempt_running_ and the
// timers, and timer_stop returns all of it to idle. Views short of memory are handled in
// feed_view.
Ui_MainWindow::Ui_MainWindow() : recorder(std::make_unique<SpectrumRecorder>()) {
    // Held as a callable so that it can be replaced. _Exit runs no destructors and need not flush
    // streams, hence the explicit flush of stdout.
    exit_process = [](int status) {
        std::fflush(stdout);
        std::_Exit(status);
    };
}

Ui_MainWindow::~Ui_MainWindow() {
    spec_client.close();
    // The box is created without a parent, so no other object deletes it.
    delete msg;
}

void Ui_MainWindow::setupUi(QMainWindow* MainWindow, QDialog* options_window_,
                            Ui_Options_window* options_) {
    options_window = options_window_;
    options = options_;

    // Start values, then the settings file, then the dialog's fields.
    static_cast<ViewerParameters&>(*this) = ViewerParameters{};
    // The casts assign only the base parts of this object, which puts the plain settings back to
    // their start values and leaves the other members alone. This must come before read_settings,
    // or the values from the file would be lost.
    static_cast<RedrawCadence&>(*this) = RedrawCadence{};
    read_settings(settings_path, *this);
    try {
        waterfall = WaterfallBuffer(waterfall_depth, waterfall_fbins);
    } catch (const std::bad_alloc&) {
        // A size from the settings file that this machine cannot hold now.
        const ViewerParameters start;
        // Logged before the members are overwritten, so that the line can name the size that
        // failed beside the one used instead.
        log_line(QStringLiteral("A history of %1 x %2 does not fit in memory; keeping %3 x %4")
                     .arg(waterfall_depth)
                     .arg(waterfall_fbins)
                     .arg(start.waterfall_depth)
                     .arg(start.waterfall_fbins));
        waterfall_depth = start.waterfall_depth;
        waterfall_fbins = start.waterfall_fbins;
        update_freq_scale();
        waterfall = WaterfallBuffer(waterfall_depth, waterfall_fbins);
    }
    // Comes after the fallback, so the dialog shows the history size really in use.
    options->write_parameters(*this);

    if (MainWindow->objectName().isEmpty()) MainWindow->setObjectName("MainWindow");
    MainWindow->resize(750, 581);
    MainWindow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    centralwidget = new QWidget(MainWindow);
    centralwidget->setObjectName("centralwidget");
    centralwidget->setMinimumSize(750, 540);
    gridLayout_3 = new QGridLayout(centralwidget);
    gridLayout_3->setObjectName("gridLayout_3");

    build_control_column();
    IP_edit->setText(ip_adr);
    socket_edit->setText(ip_socket);
    gridLayout_3->addLayout(main_layout, 0, 0, 1, 1);
    horizontalSpacer = new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout_3->addItem(horizontalSpacer, 0, 1, 1, 1);
    build_functions_box();
    // At the top of its column however tall the window is, at its full height
    // (its contents are placed, not laid out, so it has no height of its own).
    functions_box->setMinimumHeight(functions_box->maximumHeight());
    gridLayout_3->addWidget(functions_box, 0, 2, 2, 1, Qt::AlignTop);
    write_crop_texts();

    stackedWidget = new QStackedWidget(centralwidget);
    stackedWidget->setObjectName("stackedWidget");
    stackedWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    gridLayout_3->addWidget(stackedWidget, 1, 0, 1, 2);
    MainWindow->setCentralWidget(centralwidget);

    build_menu(MainWindow);
    status_line = new StatusLine(statusbar, spec_client, this);
    retranslateUi(MainWindow);
    fit_texts();
    // Before the pages: a view that cannot copy the history says so in it.
    msg = new QMessageBox();
    build_plot_pages();

    // Qt's default coarse timers may drift by about 5 percent of the interval; precise ones keep
    // the sampling period to the millisecond where the system can.
    timer_connect.setTimerType(Qt::PreciseTimer);
    timer_connect.setSingleShot(false);
    timer_test.setTimerType(Qt::PreciseTimer);
    timer_test.setSingleShot(false);
    // Fires once per start, so each further attempt has to be scheduled anew.
    reconnect_timer.setSingleShot(true);

    // The wiring needs the widgets to exist, and restore_user_choices needs the wiring, so these
    // steps cannot move up.
    connect_signals();
    ControlHelp::install(*this);
    test_button->hide();
    server_connect = false;
    restore_user_choices();
}

void Ui_MainWindow::restore_user_choices() {
    // After the wiring, so that a remembered choice takes effect as if
    // picked; with none remembered nothing runs and the start is as ever.
    user_choices = std::make_unique<UserChoices>();
    const std::pair<QAction*, const char*> remembered[] = {
        {menu_trace, UserChoices::spectrum_trace},
        {menu_newest, UserChoices::newest_frame_only},
        {menu_reconnect, UserChoices::reconnect_automatically},
        {menu_clock_axis, UserChoices::clock_time_axis},
        {menu_local_time, UserChoices::local_time},
    };
    for (const auto& [action, key] : remembered) {
        // Checked before the connection below is made: the handlers from connect_signals run, but
        // the choice just read is not stored again. Only a choice that is on is applied; the
        // others keep the state the menu was built with.
        if (user_choices->is_on(key)) action->setChecked(true);
        // "key = key" makes a copy, because C++17 does not let a lambda capture a structured
        // binding by name, and the slot outlives the loop.
        QObject::connect(action, &QAction::toggled, this,
                         [this, key = key](bool on) { user_choices->set_on(key, on); });
    }
    // A value that is not a centre the dialog would take is left unused.
    bool number = false;
    // Text that is not a number leaves number false. "nan" and "inf" do convert, but the range
    // test below turns them down.
    const double centre = user_choices->value(UserChoices::centre_frequency).toDouble(&number);
    if (number && centre > 0 && centre <= frequency_labels::max_centre_hz)
        show_centre_frequency(centre);
}

void Ui_MainWindow::connect_signals() {
    using Self = Ui_MainWindow;
    // The QObject:: prefix is required throughout: this class has a connect of its own, the slot
    // used here, and it hides the inherited name.
    QObject::connect(&timer_connect, &QTimer::timeout, this, &Self::connect);
    QObject::connect(&timer_test, &QTimer::timeout, this, &Self::test);
    QObject::connect(exit_button, &QPushButton::clicked, this, &Self::stop_threads);
    QObject::connect(test_button, &QPushButton::clicked, this, &Self::test_button_clicked);
    QObject::connect(connect_button, &QPushButton::clicked, this, &Self::server_connect_button);
    QObject::connect(stop_button, &QPushButton::clicked, this, &Self::timer_stop);
    QObject::connect(saveconf_button, &QPushButton::clicked, this, &Self::save_config);
    QObject::connect(crop_button, &QPushButton::clicked, this, &Self::crop);
    QObject::connect(reset_button, &QPushButton::clicked, this, &Self::reset);
    QObject::connect(colormap_combobox, &QComboBox::currentTextChanged, this, &Self::set_colormap);
    QObject::connect(menu_exit, &QAction::triggered, this, &Self::stop_threads);
    QObject::connect(menu_options, &QAction::triggered, this, &Self::show_options);
    QObject::connect(row_number_button, &QPushButton::clicked, this, &Self::row_number_set);
    QObject::connect(options_window, &QDialog::accepted, this, &Self::parameters_set);
    QObject::connect(cursor_checkbox, &QCheckBox::stateChanged, this, &Self::cursor_enable);
    QObject::connect(dimension_radio2, &QRadioButton::toggled, this, &Self::dimension_toggle);
    QObject::connect(menu_save, &QAction::triggered, this, &Self::save_as);
    QObject::connect(menu_load, &QAction::triggered, this, &Self::load_file);
    QObject::connect(antialiasing_checkbox, &QCheckBox::stateChanged, this,
                     &Self::set_antialiasing);
    QObject::connect(interpolation_checkbox, &QCheckBox::stateChanged, this,
                     &Self::set_interpolation);
    QObject::connect(menu_test, &QAction::triggered, this, &Self::test_toggled);
    // toggled also fires when code calls setChecked, which is how a remembered choice takes effect
    // at start. triggered, used for the test and record entries, answers only to the user or an
    // explicit trigger.
    QObject::connect(menu_trace, &QAction::toggled, this, &Self::trace_toggled);
    QObject::connect(menu_clock_axis, &QAction::toggled, this, &Self::clock_axis_toggled);
    QObject::connect(menu_local_time, &QAction::toggled, this, &Self::clock_axis_toggled);
    QObject::connect(menu_centre, &QAction::triggered, this, &Self::show_centre_dialog);
    QObject::connect(menu_record, &QAction::triggered, this, &Self::record_toggled);
    QObject::connect(&recording_timer, &QTimer::timeout, this, &Self::recording_refresh);
    QObject::connect(menu_newest, &QAction::toggled, this, &Self::newest_toggled);
    QObject::connect(menu_reconnect, &QAction::toggled, this, &Self::reconnect_toggled);
    QObject::connect(&reconnect_timer, &QTimer::timeout, this, &Self::reconnect_timeout);

    QObject::connect(&spec_client, &StreamClient::connected, this, [this] {
        // Ends the retry series first: with the count back at 0, a later failure is treated as one
        // of a fresh Connect.
        reconnect_timer.stop();
        reconnect_attempt_ = 0;
        attempt_running_ = false;
        server_connect = true;
        test_button->setEnabled(false);
        timer_connect_start();
        set_connect_status(ConnectStatus::Connected);
        status_line->connected(sampling_period);
    });
    QObject::connect(&spec_client, &StreamClient::creation_failed, this,
                     [] { log_line(QStringLiteral("Failed to create socket")); });
    QObject::connect(&spec_client, &StreamClient::failed, this, [this](const QString& reason) {
        // A count above 0 means the failed attempt belongs to a retry series, so another is
        // scheduled. At 0 the failure is final: the test button comes back and the error is shown.
        if (reconnect_attempt_ > 0) {
            reconnect_later(reason);
            return;
        }
        test_button->setEnabled(true);
        set_connect_status(ConnectStatus::SocketError, reason);
        status_line->failed(reason);
    });
    QObject::connect(&spec_client, &StreamClient::lost, this, [this](const QString& reason) {
        if (menu_reconnect->isChecked()) {
            // Still the stream's: the test source stays off and Stop ends it.
            timer_connect.stop();
            server_connect = false;
            reconnect_later(reason);
            return;
        }
        // timer_stop sets a bare "Disconnected" and clears the tooltip, so the status with its
        // reason has to be set after it.
        timer_stop();
        set_connect_status(ConnectStatus::Disconnected, reason);
        status_line->ended(reason);
    });
}

void Ui_MainWindow::stop_threads() {
    log_line(QStringLiteral("Program Exit"));
    if (server_connect) {
        log_line(QStringLiteral("Disconnected"));
        spec_client.close();
    }
    // The rows still queued reach the file before the process ends.
    recorder->stop();
    // The default exit_process does not return and skips the destructors, so closing the client
    // and stopping the recorder have to be done by hand before it.
    exit_process(0);
}

void Ui_MainWindow::timer_stop() {
    timer_test.stop();
    timer_connect.stop();
    // The pending retry and its count are cleared along with the timers; otherwise a stopped
    // viewer would connect again by itself when the wait ran out.
    reconnect_timer.stop();
    reconnect_attempt_ = 0;
    attempt_running_ = false;
    status_line->stopped();
    if (server_connect || spec_client.is_open()) {
        // Also abandons a connection attempt still under way.
        spec_client.close();
        server_connect = false;
    }
    // Also replaces "Socket Error" left by a failed Connect.
    set_connect_status(ConnectStatus::Disconnected);
    connect_button->setEnabled(true);
    test_button->setEnabled(true);
}

void Ui_MainWindow::timer_connect_start() {
    // Starting a running timer restarts it, so a repeated call puts a changed sampling_period into
    // force.
    timer_connect.start(sampling_period);
}

void Ui_MainWindow::timer_test_start() {
    timer_test.start(sampling_period);
}

// One box is reused for all warnings, so title, icon and text are set each time. exec blocks the
// caller but runs an event loop, so timers keep firing while the box is open. msg must already
// exist.
void Ui_MainWindow::warn(const QString& title, const QString& text) {
    msg->setWindowTitle(title);
    msg->setIcon(QMessageBox::Warning);
    msg->setText(text);
    msg->exec();
}

QString Ui_MainWindow::memory_title() {
    return QStringLiteral("Not enough memory");
}

// Wraps the calls that hand data to a view. Only a failed allocation is caught here; other
// exceptions pass through to the caller.
void Ui_MainWindow::feed_view(const std::function<void()>& update) {
    try {
        update();
    } catch (const std::bad_alloc&) {
        view_memory_short();
    }
}

void Ui_MainWindow::view_memory_short() {
    // Once per history size: a redraw on every tick must not stack boxes.
    const std::pair<int, int> shape{waterfall_depth, waterfall_fbins};
    // Only the last size is remembered: after a warning for 500 x 1024, further failures at that
    // size are silent, 600 x 1024 warns, and going back to 500 x 1024 warns again.
    if (memory_warned_for_ == shape) return;
    // Stored before the box opens, because a tick during exec can fail in the same way and would
    // otherwise open a second box.
    memory_warned_for_ = shape;
    warn(memory_title(),
         QStringLiteral("The view cannot copy the history of %1 rows of %2 bins: there is "
                        "not enough memory. The history itself is kept; the view shows no "
                        "data until it can.")
             .arg(waterfall_depth)
             .arg(waterfall_fbins));
}

void Ui_MainWindow::set_connect_status(ConnectStatus status, const QString& reason) {
    // In the order of ConnectStatus.
    static const char* const texts[] = {"Disconnected", "Connecting", "Connected", "Socket Error"};
    // The status is used as an index, so a new ConnectStatus value needs its text at the same
    // position in the table.
    connect_label->setText(tr_main(texts[int(status)]));
    // The reason is shown only as a tooltip; an empty one removes what an earlier failure left.
    connect_label->setToolTip(reason);
}
