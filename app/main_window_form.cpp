// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's widgets: frame, control column, function groups, menu.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <initializer_list>

#include "app/main_window.h"
#include "common/main_window_text.h"
#include "views/waterfall/waterfall_plot.h"

namespace {
// Sets the object name and hands back the same pointer with its own type, so a widget is created,
// named and stored in its member within one expression. The name given repeats the member's name,
// and lookups by object name depend on the two staying alike.
template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Designer-style group contents: a plain widget placed inside `box`, holding
// a grid without margins.
QGridLayout* inner_grid(QWidget* box, QWidget*& widget, const char* widget_name,
                        const QRect& geometry, const char* layout_name) {
    // `widget` is a reference to the caller's member pointer, so this line fills in crop_widget,
    // functions_widget and the like. Groups that use such a widget as a parent can only be built
    // after this call.
    widget = named(new QWidget(box), widget_name);
    // The box has no layout of its own, so this rectangle stays as given when the box grows or
    // shrinks. Whoever needs more room must resize the widget explicitly, as fit_crop_fields does.
    widget->setGeometry(geometry);
    // Constructing the grid with the widget as its parent also installs it as that widget's
    // layout; no setLayout call is needed.
    auto* grid = named(new QGridLayout(widget), layout_name);
    grid->setContentsMargins(0, 0, 0, 0);
    return grid;
}

// Replaces the class's default policy, under which a line edit would stretch and a button would
// refuse to go below its hint. Preferred takes the hint but may grow or shrink, within the maximum
// widths set elsewhere.
void preferred(QWidget* w) {
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}
}  // namespace

// Needs centralwidget to exist, as it becomes the parent of every control here. main_layout itself
// is created without a parent and has to be added to an outer layout before it arranges anything
// on screen.
void Ui_MainWindow::build_control_column() {
    main_layout = new QGridLayout();
    main_layout->setObjectName("main_layout");
    main_layout->setSizeConstraint(QLayout::SetFixedSize);
    main_layout->setHorizontalSpacing(20);
    main_layout->setVerticalSpacing(4);

    // The maximum widths in this column are starting values: fit_texts raises those of the labels
    // and buttons once their texts are known, while the two edits keep theirs.
    IP_label = named(new QLabel(centralwidget), "IP_label");
    IP_label->setMaximumWidth(100);
    IP_label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    IP_edit = named(new QLineEdit(centralwidget), "IP_edit");
    IP_edit->setMaximumWidth(100);
    socket_label = named(new QLabel(centralwidget), "socket_label");
    socket_label->setMaximumWidth(100);
    socket_label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    socket_edit = named(new QLineEdit(centralwidget), "socket_edit");
    socket_edit->setMaximumWidth(100);
    connect_button = named(new QPushButton(centralwidget), "connect_button");
    connect_button->setMaximumWidth(110);
    connect_label = named(new QLabel(centralwidget), "connect_label");
    connect_label->setMaximumWidth(100);
    saveconf_button = named(new QPushButton(centralwidget), "saveconf_button");
    saveconf_button->setMaximumWidth(110);
    test_button = named(new QPushButton(centralwidget), "test_button");
    test_button->setMaximumWidth(110);
    exit_button = named(new QPushButton(centralwidget), "exit_button");
    exit_button->setMaximumWidth(110);
    stop_button = named(new QPushButton(centralwidget), "stop_button");
    stop_button->setMaximumWidth(100);

    // The grid positions in one table: column 0 holds labels and buttons, column 1 what belongs
    // beside them. Rows 3 and 4 have nothing in column 1. A new control needs an entry here, or it
    // stays a child of centralwidget that no layout places.
    const struct {
        QWidget* w;
        int row, col;
    } cells[] = {{IP_label, 0, 0},        {IP_edit, 0, 1},        {socket_label, 1, 0},
                 {socket_edit, 1, 1},     {connect_button, 2, 0}, {connect_label, 2, 1},
                 {saveconf_button, 3, 0}, {test_button, 4, 0},    {exit_button, 5, 0},
                 {stop_button, 5, 1}};
    // The size policy is set together with the placing, so no control of the column can miss it.
    // It leaves the maximum widths set above untouched.
    for (const auto& c : cells) {
        preferred(c.w);
        main_layout->addWidget(c.w, c.row, c.col, 1, 1);
    }
}

// The control widths suit compact desktop fonts; where the installed font
// needs more room for a text, the control grows rather than cutting it off.
void Ui_MainWindow::fit_texts() {
    // The size hints depend on the texts, so this must come after retranslateUi. The cap only ever
    // rises: a button capped at 110 whose text needs 130 gets 130, one that needs 90 keeps 110.
    // The two edits are left out, having no fixed text to fit.
    for (QWidget* w :
         std::initializer_list<QWidget*>{IP_label, socket_label, connect_button, connect_label,
                                         saveconf_button, test_button, exit_button, stop_button})
        w->setMaximumWidth(std::max(w->maximumWidth(), w->sizeHint().width()));
    // This checkbox is placed by setGeometry and not by a layout, so its actual width is changed
    // here; raising a maximum would have no effect on it.
    cursor_checkbox->resize(std::max(cursor_checkbox->width(), cursor_checkbox->sizeHint().width()),
                            cursor_checkbox->height());
    fit_crop_fields();
}

// Works in two steps: it gives the four edits a minimum width from the font and style in use, then
// compares what the grid now needs with the width its placed widget has. The crop group and the
// functions box must have been built before.
void Ui_MainWindow::fit_crop_fields() {
    // Reset writes -freq_offset into f1: a frequency offset of six digits
    // before the point must still show whole ("-999999.5").
    const QString widest = QStringLiteral("-999999.5");
    // All four fields are measured against the same text, so the frequency and time columns stay
    // equally wide when font and style are the same.
    for (QLineEdit* e : {f1_edit, f2_edit, t1_edit, t2_edit}) {
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->rect();
        opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
        const QMargins m = e->textMargins();
        // As QLineEdit sizes itself: the text, two pixels each side, the text margins.
        const QSize text(e->fontMetrics().horizontalAdvance(widest) + 4 + m.left() + m.right(),
                         e->sizeHint().height());
        // The style adds its frame around the measured text. With a text 60 pixels wide, no text
        // margins and a style adding 2 pixels each side, that is 60 + 4 + 4 = 68. As a minimum it
        // still lets the layout make the field wider.
        e->setMinimumWidth(
            e->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, e).width());
    }
    // The groups are placed, not laid out: where the crop fields need more
    // room than the group's place gives, the group and the box around it widen
    // by what is missing (the plot below narrows by as much).
    const int extra = crop_layout->minimumSize().width() - crop_widget->width();
    // With enough room already, nothing moves, and the places never shrink. A repeated call with
    // the same font ends here too, because the first one made the widget as wide as the grid's
    // minimum.
    if (extra <= 0) return;
    // Each level grows by the same amount, from the inside out. If the grid needs 230 pixels and
    // the widget has 201, extra is 29: crop_widget becomes 230 wide, the cap of crop_box 268,
    // functions_widget 250 and the cap of functions_box 269. Leaving out one level would clip the
    // crop fields there.
    crop_widget->resize(crop_widget->width() + extra, crop_widget->height());
    // The boxes sit in layouts, so only their caps are raised and the layout hands out the width;
    // the inner widgets are placed by hand and need a resize.
    crop_box->setMaximumWidth(crop_box->maximumWidth() + extra);
    functions_widget->resize(functions_widget->width() + extra, functions_widget->height());
    functions_box->setMaximumWidth(functions_box->maximumWidth() + extra);
}

void Ui_MainWindow::build_functions_box() {
    functions_box = named(new QGroupBox(centralwidget), "functions_box");
    functions_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    functions_box->setMaximumSize(240, 520);
    // Has to precede the group builders: functions_widget is created here and is the parent of all
    // six group boxes.
    functions_layout = inner_grid(functions_box, functions_widget, "functions_widget",
                                  QRect(10, 20, 221, 491), "functions_layout");

    build_crop_group();
    build_interpolation_group();
    build_cursor_group();
    build_colormap_group();
    build_dimension_group();
    build_row_group();
    // The order in this array is the order on screen from top to bottom. The builders only create
    // their boxes; this is where they get a place, so the order of the calls above does not matter
    // to the layout.
    QGroupBox* groups[] = {crop_box,     interpolation_box, cursor_box,
                           colormap_box, dimension_box,     row_box};
    // The bound must match the length of the array when a group is added or removed.
    for (int row = 0; row < 6; ++row) functions_layout->addWidget(groups[row], row, 0, 1, 1);
    // Row 0, the crop group, is the only row with a stretch factor and so comes first for spare
    // height, though crop_box itself stops at its maximum of 120.
    functions_layout->setRowStretch(0, 1);
}

// A grid of seven columns: label, field and unit for the first limit in 0 to 2, a gap in 3, and
// the same for the second limit in 4 to 6. Frequencies are in row 0, times in row 1, buttons in
// row 2.
void Ui_MainWindow::build_crop_group() {
    crop_box = named(new QGroupBox(functions_widget), "crop_box");
    preferred(crop_box);
    crop_box->setMaximumSize(239, 120);
    crop_layout =
        inner_grid(crop_box, crop_widget, "crop_widget", QRect(10, 20, 201, 91), "crop_layout");
    crop_layout->setSpacing(4);

    f1_label = named(new QLabel(crop_widget), "f1_label");
    f1_edit = named(new QLineEdit(crop_widget), "f1_edit");
    kHz_label1 = named(new QLabel(crop_widget), "kHz_label1");
    f2_label = named(new QLabel(crop_widget), "f2_label");
    f2_edit = named(new QLineEdit(crop_widget), "f2_edit");
    kHz_label2 = named(new QLabel(crop_widget), "kHz_label2");
    t1_label = named(new QLabel(crop_widget), "t1_label");
    t1_edit = named(new QLineEdit(crop_widget), "t1_edit");
    s_label1 = named(new QLabel(crop_widget), "s_label1");
    t2_label = named(new QLabel(crop_widget), "t2_label");
    t2_edit = named(new QLineEdit(crop_widget), "t2_edit");
    s_label2 = named(new QLabel(crop_widget), "s_label2");
    crop_button = named(new QPushButton(crop_widget), "crop_button");
    reset_button = named(new QPushButton(crop_widget), "reset_button");

    crop_layout->addWidget(f1_label, 0, 0);
    crop_layout->addWidget(f1_edit, 0, 1);
    crop_layout->addWidget(kHz_label1, 0, 2);
    crop_layout->addWidget(f2_label, 0, 4);
    crop_layout->addWidget(f2_edit, 0, 5);
    crop_layout->addWidget(kHz_label2, 0, 6);
    crop_layout->addWidget(t1_label, 1, 0);
    crop_layout->addWidget(t1_edit, 1, 1);
    crop_layout->addWidget(s_label1, 1, 2);
    // One spacer in row 1 is enough: a grid column has one width for all rows, so the gap also
    // separates the two halves of row 0. It takes spare width before the labels are pulled apart.
    crop_layout->addItem(
        new QSpacerItem(10, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum), 1, 3);
    crop_layout->addWidget(t2_label, 1, 4);
    crop_layout->addWidget(t2_edit, 1, 5);
    crop_layout->addWidget(s_label2, 1, 6);
    // The buttons stand in columns 1 and 5, below the edit fields, and so follow the fields'
    // width.
    crop_layout->addWidget(crop_button, 2, 1);
    crop_layout->addWidget(reset_button, 2, 5);
}

void Ui_MainWindow::build_interpolation_group() {
    interpolation_box = named(new QGroupBox(functions_widget), "interpolation_box");
    interpolation_box->setMaximumHeight(80);
    interpolate_layout = inner_grid(interpolation_box, interpolate_widget, "interpolate_widget",
                                    QRect(20, 20, 101, 51), "interpolate_layout");
    antialiasing_checkbox = named(new QCheckBox(interpolate_widget), "antialiasing_checkbox");
    interpolation_checkbox = named(new QCheckBox(interpolate_widget), "interpolation_checkbox");
    interpolate_layout->addWidget(antialiasing_checkbox, 0, 0);
    interpolate_layout->addWidget(interpolation_checkbox, 1, 0);
}

void Ui_MainWindow::build_cursor_group() {
    cursor_box = named(new QGroupBox(functions_widget), "cursor_box");
    cursor_box->setMaximumHeight(50);
    cursor_checkbox = named(new QCheckBox(cursor_box), "cursor_checkbox");
    // A starting size only; fit_texts widens it when the text needs more than 91 pixels.
    cursor_checkbox->setGeometry(20, 20, 91, 21);
}

void Ui_MainWindow::build_colormap_group() {
    colormap_box = named(new QGroupBox(functions_widget), "colormap_box");
    colormap_box->setMaximumHeight(50);
    colormap_combobox = named(new QComboBox(colormap_box), "colormap_combobox");
    colormap_combobox->setGeometry(10, 20, 100, 21);
    // The names come from the plot class, so the list offered here cannot drift from the one it
    // provides.
    colormap_combobox->addItems(WaterfallPlot::colormap_names());
    // The box is not editable, so this selects the entry with that exact text. Without such an
    // entry the selection would stay on the first item.
    colormap_combobox->setCurrentText(QStringLiteral("viridis"));
}

void Ui_MainWindow::build_dimension_group() {
    dimension_box = named(new QGroupBox(functions_widget), "dimension_box");
    dimension_box->setMaximumHeight(60);
    dimension_layout = inner_grid(dimension_box, dimension_widget, "dimension_widget",
                                  QRect(20, 20, 111, 31), "dimension_layout");
    dimension_radio2 = named(new QRadioButton(dimension_widget), "dimension_radio2");
    // Agrees with the initial value of `page`, Page::Waterfall; a change to one needs the same
    // change to the other. The two buttons exclude each other because they share dimension_widget
    // as parent.
    dimension_radio2->setChecked(true);
    dimension_radio3 = named(new QRadioButton(dimension_widget), "dimension_radio3");
    dimension_layout->addWidget(dimension_radio2, 0, 0);
    dimension_layout->addWidget(dimension_radio3, 0, 1);
}

void Ui_MainWindow::build_row_group() {
    row_box = named(new QGroupBox(functions_widget), "row_box");
    row_box->setMaximumHeight(80);
    row_number_layout = inner_grid(row_box, row_number_widget, "row_number_widget",
                                   QRect(10, 20, 201, 51), "row_number_layout");
    // Replaces the zero margins inner_grid has just set, so it must follow that call.
    row_number_layout->setContentsMargins(5, 0, 0, 0);
    row_number_layout->setHorizontalSpacing(5);
    row_number_layout->setVerticalSpacing(3);
    row_number_label = named(new QLabel(row_number_widget), "row_number_label");
    row_number_label->setAlignment(Qt::AlignCenter);
    // The label shares a width of 201 pixels with the field and the button, so its text may break
    // over several lines.
    row_number_label->setWordWrap(true);
    row_number_edit = named(new QLineEdit(row_number_widget), "row_number_edit");
    row_number_edit->setMaximumWidth(60);
    row_number_edit->setAlignment(Qt::AlignCenter);
    row_number_edit->setLayoutDirection(Qt::LeftToRight);
    row_number_button = named(new QPushButton(row_number_widget), "row_number_button");
    row_number_layout->addWidget(row_number_label, 0, 0);
    row_number_layout->addWidget(row_number_edit, 0, 1);
    row_number_layout->addWidget(row_number_button, 0, 2);
}

// Creates the actions without texts, which retranslateUi supplies. The actions belong to the main
// window, so they live as long as it does, and the menu merely shows them.
void Ui_MainWindow::build_menu(QMainWindow* MainWindow) {
    menubar = named(new QMenuBar(MainWindow), "menubar");
    menubar->setGeometry(0, 0, 750, 21);
    menu = named(new QMenu(menubar), "menu");
    menu_load = named(new QAction(MainWindow), "menu_load");
    menu_save = named(new QAction(MainWindow), "menu_save");
    menu_options = named(new QAction(MainWindow), "menu_options");
    menu_test = named(new QAction(MainWindow), "menu_test");
    menu_trace = named(new QAction(MainWindow), "menu_trace");
    menu_trace->setCheckable(true);
    menu_clock_axis = named(new QAction(MainWindow), "menu_clock_axis");
    menu_clock_axis->setCheckable(true);
    menu_local_time = named(new QAction(MainWindow), "menu_local_time");
    menu_local_time->setCheckable(true);
    menu_local_time->setEnabled(false);  // a choice of the clock axis
    menu_centre = named(new QAction(MainWindow), "menu_centre");
    menu_newest = named(new QAction(MainWindow), "menu_newest");
    menu_newest->setCheckable(true);
    menu_reconnect = named(new QAction(MainWindow), "menu_reconnect");
    menu_reconnect->setCheckable(true);
    menu_record = named(new QAction(MainWindow), "menu_record");
    menu_exit = named(new QAction(MainWindow), "menu_exit");
    MainWindow->setMenuBar(menubar);
    statusbar = named(new QStatusBar(MainWindow), "statusbar");
    MainWindow->setStatusBar(statusbar);
    // A widget of its own at the right: whatever the status bar says
    // meanwhile, it stays in view while a recording runs.
    recording_label = named(new QLabel(statusbar), "recording_label");
    statusbar->addPermanentWidget(recording_label);
    // An explicit hide, since a child widget otherwise appears along with its parent. The label
    // must be shown again when a recording starts.
    recording_label->hide();
    // The menu's own action is what makes it appear in the menu bar; being a child of menubar is
    // not enough.
    menubar->addAction(menu->menuAction());
    // The order of these calls, not the order of creation above, is the order in the menu. An
    // action created but not added here would not be listed.
    menu->addAction(menu_load);
    menu->addAction(menu_save);
    menu->addAction(menu_options);
    menu->addAction(menu_test);
    menu->addAction(menu_trace);
    menu->addAction(menu_clock_axis);
    menu->addAction(menu_local_time);
    menu->addAction(menu_centre);
    menu->addAction(menu_newest);
    menu->addAction(menu_reconnect);
    menu->addAction(menu_record);
    menu->addSeparator();
    menu->addAction(menu_exit);
}

// Writes to widgets of every group and to the menu, so all build functions must have run first;
// fit_texts then measures the result. The colour map names are absent because they come from the
// plot class as the combo box's entries.
void Ui_MainWindow::retranslateUi(QMainWindow* MainWindow) {
    MainWindow->setWindowTitle(tr_main("Lumaris"));
    IP_label->setText(tr_main("Server IP Address"));
    socket_label->setText(tr_main("Socket"));
    connect_button->setText(tr_main("Connect"));
    // A status and not a fixed caption: it matches the initial state with no connection, and a
    // call puts this text back whatever the label showed before.
    connect_label->setText(tr_main("Disconnected"));
    saveconf_button->setText(tr_main("Save Configuration"));
    test_button->setText(tr_main("Test"));
    exit_button->setText(tr_main("Exit"));
    stop_button->setText(tr_main("Stop"));
    functions_box->setTitle(tr_main("Functions"));

    crop_box->setTitle(tr_main("Crop plot"));
    // The escapes are the subscript digits one and two, written this way to keep the source plain
    // ASCII.
    f1_label->setText(tr_main("f\u2081:"));
    kHz_label1->setText(tr_main("kHz"));
    f2_label->setText(tr_main("f\u2082:"));
    kHz_label2->setText(tr_main("kHz"));
    t1_label->setText(tr_main("t\u2081:"));
    s_label1->setText(tr_main("s"));
    t2_label->setText(tr_main("t\u2082:"));
    s_label2->setText(tr_main("s"));
    crop_button->setText(tr_main("Crop"));
    reset_button->setText(tr_main("Reset"));

    interpolation_box->setTitle(tr_main("Interpolate plot"));
    antialiasing_checkbox->setText(tr_main("Antialising"));
    interpolation_checkbox->setText(tr_main("Interpolation"));
    cursor_box->setTitle(tr_main("Cursor"));
    cursor_checkbox->setText(tr_main("Enable cursor"));
    colormap_box->setTitle(tr_main("Colormap"));
    dimension_box->setTitle(tr_main("2D/3D plot"));
    dimension_radio2->setText(tr_main("2D"));
    dimension_radio3->setText(tr_main("3D"));
    row_box->setTitle(tr_main("Setting number of drawn rows"));
    row_number_label->setText(tr_main("Number of drawn rows"));
    // This is an input value as well as a text: each call sets the field back to 1.
    row_number_edit->setText(tr_main("1"));
    row_number_button->setText(tr_main("Set"));

    menu->setTitle(tr_main("Menu"));
    menu_load->setText(tr_main("Load file"));
    menu_save->setText(tr_main("Save as .."));
    menu_options->setText(tr_main("Options"));
    menu_test->setText(tr_main("Testing version"));
    menu_trace->setText(tr_main("Spectrum trace"));
    menu_clock_axis->setText(tr_main("Clock time axis"));
    menu_local_time->setText(tr_main("Local time"));
    menu_centre->setText(tr_main("Centre frequency\u2026"));
    menu_newest->setText(tr_main("Newest frame only"));
    menu_reconnect->setText(tr_main("Reconnect automatically"));
    // The starting text; the same action also serves to stop a recording, so a call while one runs
    // would put this wording back.
    menu_record->setText(tr_main("Record\u2026"));
    menu_exit->setText(tr_main("Exit"));
}
