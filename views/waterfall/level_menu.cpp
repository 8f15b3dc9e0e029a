// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/waterfall/level_menu.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <cmath>

#include "views/scales/level_range.h"
#include "views/waterfall/waterfall_plot.h"

// Builds the colour bar's menu and runs its entries. A right click on the plot reaches
// context_menu, which opens the menu only over the bar. The fit entry reads the plot's visible
// ranges and history_ and writes levels back to the plot; the hold entry's state goes straight to
// the plot, so none is kept here.
LevelMenu::LevelMenu(WaterfallPlot* plot, const WaterfallBuffer* history, QObject* parent)
    : QObject(parent), plot_(plot), history_(history) {
    menu_ = new QMenu(plot_);
    menu_->setObjectName("level_menu");
    fit_action = menu_->addAction(QCoreApplication::translate("LevelMenu", "Fit levels to data"));
    fit_action->setObjectName("level_fit_action");
    connect(fit_action, &QAction::triggered, this, &LevelMenu::fit_levels_to_data);
    hold_action = menu_->addAction(QCoreApplication::translate("LevelMenu", "Hold bar levels"));
    hold_action->setObjectName("level_hold_action");
    hold_action->setCheckable(true);
    connect(hold_action, &QAction::toggled, plot_, &WaterfallPlot::set_hold_bar_levels);

    // Qt emits customContextMenuRequested only under this policy.
    plot_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot_, &QWidget::customContextMenuRequested, this, &LevelMenu::context_menu);
}

void LevelMenu::context_menu(const QPoint& pos) {
    if (plot_->colorbar_rect().contains(pos)) menu_->popup(plot_->mapToGlobal(pos));
}

void LevelMenu::fit_levels_to_data() {
    const QCPRange x = plot_->x_range();
    const QCPRange y = plot_->y_range();
    const double offset = plot_->image_x_offset();
    // Clamped as a double first, since converting one outside int's range is undefined; 2.0e9
    // still fits.
    const auto cell = [](double v) { return int(std::clamp(v, -1.0, 2.0e9)); };
    const auto range =
        finite_range(*history_, cell(std::floor(y.lower)), cell(std::ceil(y.upper)),
                     cell(std::floor(x.lower - offset)), cell(std::ceil(x.upper - offset)));
    // Without a finite cell in view there is no range, and the bar keeps its levels.
    if (range) plot_->set_colorbar_levels(range->low, range->high);
}
