// SPDX-License-Identifier: GPL-3.0-or-later
// Handlers of the 2D and 3D pages, the cursor and the crop group.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include "app/main_window.h"
#include "views/surface/surface_menu.h"
#include "views/surface/surface_view.h"
#include "views/trace/spectrum_trace.h"
#include "views/waterfall/crop_range.h"
#include "views/waterfall/cursor_readout.h"
#include "views/waterfall/level_menu.h"
#include "views/waterfall/waterfall_plot.h"

void Ui_MainWindow::build_plot_pages() {
    PlotView = new WaterfallPlot(stackedWidget);
    stackedWidget->addWidget(PlotView);
    PlotView->setup_page(*this, colormap_combobox->currentText());
    cursor = new CursorReadout(PlotView, this, &waterfall, this);
    trace = new SpectrumTrace(PlotView, this, &waterfall, this);
    level_menu = new LevelMenu(PlotView, &waterfall, this);
    // Its colours are made when it paints: the warning waits for the paint to end.
    QObject::connect(
        PlotView, &WaterfallPlot::colours_refused, PlotView, [this] { view_memory_short(); },
        Qt::QueuedConnection);

    threeDWidget = new SurfaceView(stackedWidget);
    stackedWidget->addWidget(threeDWidget);
    surface_menu = new SurfaceMenu(threeDWidget, &waterfall, this);
    threeDWidget->set_colour_coefficients(amp_min, amp_max);
    // Its heights are made when it paints: the warning waits for the paint to end.
    QObject::connect(
        threeDWidget, &SurfaceView::heights_refused, threeDWidget, [this] { view_memory_short(); },
        Qt::QueuedConnection);
    build_scene_3d();
    pages_ = {PlotView, threeDWidget};
    stackedWidget->setCurrentIndex(0);
}

void Ui_MainWindow::configure_plot_2d() {
    PlotView->configure(*this);
    // Clearing the view removed the cross-hair; it stays while the box is checked.
    cursor->plot_set_up();
}

void Ui_MainWindow::build_scene_3d() {
    // Only the page on show holds data of the history: while the 2D page is
    // shown the surface gets its heights when "3D" is picked.
    static const WaterfallBuffer none;
    const WaterfallBuffer& heights = page == Page::Surface ? waterfall : none;
    feed_view([this, &heights] { threeDWidget->build_scene(*this, heights); });
}

void Ui_MainWindow::set_colormap() {
    PlotView->set_colormap(colormap_combobox->currentText());
}

void Ui_MainWindow::set_antialiasing() {
    WaterfallPlot::set_global_antialiasing(antialiasing_checkbox->isChecked());
}

void Ui_MainWindow::set_interpolation() {
    PlotView->set_interpolation(interpolation_checkbox->isChecked());
}

void Ui_MainWindow::cursor_enable() {
    cursor->set_enabled(cursor_checkbox->isChecked());
}

void Ui_MainWindow::crop() {
    const auto box =
        crop_view_box(f1_edit->text(), f2_edit->text(), t1_edit->text(), t2_edit->text(), *this);
    if (!box) {
        warn(crop_refused_title, crop_refused_text);
        return;
    }
    // A box the axes cannot take would leave the view as it was, silently.
    if (!WaterfallPlot::can_show(*box)) {
        warn(crop_refused_title, crop_unshowable_text);
        return;
    }
    PlotView->set_view_box(box->x0, box->x1, box->y0, box->y1);
}

void Ui_MainWindow::reset() {
    const ViewBox box = full_view_box(*this);
    PlotView->set_view_box(box.x0, box.x1, box.y0, box.y1);
    write_crop_texts();
}

void Ui_MainWindow::write_crop_texts() {
    const CropTexts texts = reset_crop_texts(*this);
    const std::pair<QLineEdit*, QString> fields[] = {
        {f1_edit, texts.f1}, {f2_edit, texts.f2}, {t1_edit, texts.t1}, {t2_edit, texts.t2}};
    for (const auto& [edit, text] : fields) {
        edit->setText(text);
        // A text longer than the field shows its start ("-9600.0" keeps its sign).
        edit->setCursorPosition(0);
    }
}

void Ui_MainWindow::trace_toggled() {
    trace->set_shown(menu_trace->isChecked());
}

void Ui_MainWindow::dimension_toggle() {
    QWidget* const two_d_controls[] = {cursor_box,  interpolation_box, f1_edit,
                                       f2_edit,     t1_edit,           t2_edit,
                                       crop_button, reset_button,      colormap_box};
    // The one place the buttons are read: while the buttons change over,
    // neither may be checked for a moment.
    if (dimension_radio2->isChecked())
        page = Page::Waterfall;
    else if (dimension_radio3->isChecked())
        page = Page::Surface;
    else
        return;
    // The page left lets go of its data of the history; the page shown takes it.
    stackedWidget->setCurrentWidget(shown_page().page_widget());
    hidden_page().show_history(WaterfallBuffer());
    redraw();
    for (QWidget* w : two_d_controls) w->setEnabled(page == Page::Waterfall);
}
