// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/redraw_cadence.h"
#include "common/viewer_parameters.h"
#include "history/waterfall_buffer.h"
#include "sources/stream_client.h"
#include "sources/test_generator.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QMenuBar;
class QMessageBox;
class QPushButton;
class QRadioButton;
class QSpacerItem;
class QStackedWidget;
class QStatusBar;
class QWidget;

class CentreDialog;
class PageView;
class CursorReadout;
class LevelMenu;
class SpectrumRecorder;
class StatusLine;
class UserChoices;
class SpectrumTrace;
class SurfaceMenu;
class SurfaceView;
class Ui_Options_window;
class WaterfallPlot;

// The main window's form and controller. Like a generated form class it keeps
// its widgets as public members under their object names; it also holds the
// viewer's state (parameters, history, redraw cadence, connection, timers).
// Handlers stay thin and hand the work to the classes of their folders.
class Ui_MainWindow : public QObject, public ViewerParameters, public RedrawCadence {
    Q_OBJECT
  public:
    Ui_MainWindow();
    ~Ui_MainWindow() override;

    void setupUi(QMainWindow* MainWindow, QDialog* options_window, Ui_Options_window* options);
    void retranslateUi(QMainWindow* MainWindow);

    // --- frame
    QWidget* centralwidget = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QGridLayout* main_layout = nullptr;
    QLabel* IP_label = nullptr;
    QLineEdit* IP_edit = nullptr;
    QLabel* socket_label = nullptr;
    QLineEdit* socket_edit = nullptr;
    QPushButton* connect_button = nullptr;
    QLabel* connect_label = nullptr;
    QPushButton* saveconf_button = nullptr;
    QPushButton* test_button = nullptr;
    QPushButton* exit_button = nullptr;
    QPushButton* stop_button = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QGroupBox* functions_box = nullptr;
    QWidget* functions_widget = nullptr;
    QGridLayout* functions_layout = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QMenuBar* menubar = nullptr;
    QMenu* menu = nullptr;
    QAction* menu_load = nullptr;
    QAction* menu_save = nullptr;
    QAction* menu_options = nullptr;
    QAction* menu_test = nullptr;
    QAction* menu_trace = nullptr;
    QAction* menu_clock_axis = nullptr;  // the time axis in clock time
    QAction* menu_local_time = nullptr;  // ... of the local zone (enabled with it)
    QAction* menu_centre = nullptr;      // "Centre frequency…"
    QAction* menu_record = nullptr;
    QAction* menu_newest = nullptr;
    QAction* menu_reconnect = nullptr;
    QAction* menu_exit = nullptr;
    QStatusBar* statusbar = nullptr;
    QLabel* recording_label = nullptr;  // in the status bar while a recording runs

    // --- crop group
    QGroupBox* crop_box = nullptr;
    QWidget* crop_widget = nullptr;
    QGridLayout* crop_layout = nullptr;
    QLabel* f1_label = nullptr;
    QLineEdit* f1_edit = nullptr;
    QLabel* kHz_label1 = nullptr;
    QLabel* f2_label = nullptr;
    QLineEdit* f2_edit = nullptr;
    QLabel* kHz_label2 = nullptr;
    QLabel* t1_label = nullptr;
    QLineEdit* t1_edit = nullptr;
    QLabel* s_label1 = nullptr;
    QLabel* t2_label = nullptr;
    QLineEdit* t2_edit = nullptr;
    QLabel* s_label2 = nullptr;
    QPushButton* crop_button = nullptr;
    QPushButton* reset_button = nullptr;

    // --- interpolation group
    QGroupBox* interpolation_box = nullptr;
    QWidget* interpolate_widget = nullptr;
    QGridLayout* interpolate_layout = nullptr;
    QCheckBox* antialiasing_checkbox = nullptr;
    QCheckBox* interpolation_checkbox = nullptr;

    // --- cursor group
    QGroupBox* cursor_box = nullptr;
    QCheckBox* cursor_checkbox = nullptr;

    // --- colour map group
    QGroupBox* colormap_box = nullptr;
    QComboBox* colormap_combobox = nullptr;

    // --- 2D/3D group
    QGroupBox* dimension_box = nullptr;
    QWidget* dimension_widget = nullptr;
    QGridLayout* dimension_layout = nullptr;
    QRadioButton* dimension_radio2 = nullptr;
    QRadioButton* dimension_radio3 = nullptr;

    // --- drawn rows group
    QGroupBox* row_box = nullptr;
    QWidget* row_number_widget = nullptr;
    QGridLayout* row_number_layout = nullptr;
    QLabel* row_number_label = nullptr;
    QLineEdit* row_number_edit = nullptr;
    QPushButton* row_number_button = nullptr;

    // --- plot pages
    WaterfallPlot* PlotView = nullptr;
    SurfaceView* threeDWidget = nullptr;
    CursorReadout* cursor = nullptr;
    SpectrumTrace* trace = nullptr;
    LevelMenu* level_menu = nullptr;
    SurfaceMenu* surface_menu = nullptr;

    // --- state (the parameters and the cadence come from the base classes)
    WaterfallBuffer waterfall;
    bool server_connect = false;
    StreamClient spec_client;
    QTimer timer_connect;
    QTimer timer_test;
    QMessageBox* msg = nullptr;
    enum class ConnectStatus { Disconnected, Connecting, Connected, SocketError };
    // The page picked with the 2D/3D buttons; pages_ holds them in this order.
    enum class Page { Waterfall, Surface };
    Page page = Page::Waterfall;
    // The centre frequency in Hz, 0 when none is known: the recording and
    // the 2D views then give frequencies as offsets from the centre.
    double centre_frequency_hz = 0;
    CentreDialog* centre_dialog = nullptr;
    // The continuous log of every row, while "Record…" is on.
    std::unique_ptr<SpectrumRecorder> recorder;
    QTimer recording_timer;  // refreshes recording_label, notices a failed recording
    // The stream's line in the status bar; the menu's choices kept per user.
    StatusLine* status_line = nullptr;
    std::unique_ptr<UserChoices> user_choices;
    // The wait before an automatic connection attempt, and then its limit.
    QTimer reconnect_timer;

    // The options dialog and its form, created beside the main window.
    QDialog* options_window = nullptr;
    Ui_Options_window* options = nullptr;

    // --- handlers
    void stop_threads();  // Exit
    void timer_stop();    // Stop
    void timer_connect_start();
    void timer_test_start();
    void server_connect_button();
    void connect();  // reception tick
    void test_toggled();
    void trace_toggled();
    void clock_axis_toggled();  // also "Local time"
    void show_centre_dialog();
    // A centre taken (0: none): the views, the recording and the exported
    // pictures use it, and it is remembered for the next start.
    void set_centre_frequency(double centre_hz);
    void newest_toggled();
    void reconnect_toggled();
    void test_button_clicked();
    void test();  // test tick
    void row_number_set();
    void redraw();
    void save_config();
    void show_options();
    void parameters_set();
    void set_colormap();
    void set_antialiasing();
    void set_interpolation();
    void cursor_enable();
    void crop();
    void reset();
    void dimension_toggle();
    void save_as();
    void load_file();
    void record_toggled();  // "Record…" / "Stop recording"
    void stop_recording();

    // The common sequence after new parameters: from the dialog (loaded ==
    // nullptr) or from a file with its rows.
    void apply_parameters(const ViewerParameters& values, WaterfallBuffer* loaded);
    void configure_plot_2d();
    void build_scene_3d();

    // Shows the shared warning box, modal.
    void warn(const QString& title, const QString& text);
    static QString memory_title();

    // Hands the history to a view through update. A view that cannot get the
    // memory for its copy of the history shows no data rather than a half-made
    // copy, and the warning box says so once for each history size.
    void feed_view(const std::function<void()>& update);
    // A view could not get the memory for its data: the warning, once per history size.
    void view_memory_short();

    // Seams for tests and harnesses: how the process ends and how file names
    // are asked for. By default the process ends at once and Qt's dialogs ask.
    std::function<void(int)> exit_process;
    std::function<QString(QString* selected_filter)> ask_save_file_name;
    std::function<QString()> ask_open_file_name;
    std::function<QString()> ask_record_file_name;
    QString settings_path = QStringLiteral("SPECTRUM_PLOT.INI");

  private:
    void build_control_column();
    void build_functions_box();
    void build_crop_group();
    void build_interpolation_group();
    void build_cursor_group();
    void build_colormap_group();
    void build_dimension_group();
    void build_row_group();
    void build_menu(QMainWindow* MainWindow);
    void fit_texts();
    void fit_crop_fields();
    void write_crop_texts();
    void build_plot_pages();
    void connect_signals();
    void push_and_redraw(const std::vector<double>& row, bool from_test);
    void set_connect_status(ConnectStatus status, const QString& reason = {});
    void recording_refresh();
    void restore_user_choices();
    void show_centre_frequency(double centre_hz);
    // Automatic reconnection: the connection went for this reason, or an
    // attempt failed; the next attempt after a wait, until Stop.
    void reconnect_later(const QString& why);
    void reconnect_now();
    void reconnect_timeout();
    QString server_text() const;

    PageView& shown_page() const { return *pages_[int(page)]; }
    PageView& hidden_page() const { return *pages_[1 - int(page)]; }

    std::vector<PageView*> pages_;  // in the order of Page
    std::vector<double> row_;
    TestGenerator generator_;
    // The server of the last Connect, tried again by automatic reconnection.
    QString server_host_, server_port_;
    int reconnect_attempt_ = 0;                    // 0: no automatic attempt under way or waiting
    bool attempt_running_ = false;                 // an automatic attempt is connecting
    QString reconnect_why_;                        // why the last connection or attempt went
    std::pair<int, int> memory_warned_for_{0, 0};  // history size of the last memory warning
};
