// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/surface/surface_menu.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>

#include "views/surface/surface_view.h"

// Builds the view's popup once, then watches the view's events so that a context-menu request
// opens it. Toggling the first action hands the view its new state and the history as it is at
// that moment; the second calls the view directly.
SurfaceMenu::SurfaceMenu(SurfaceView* view, const WaterfallBuffer* history, QObject* parent)
    : QObject(parent), view_(view), history_(history) {
    menu_ = new QMenu(view_);
    menu_->setObjectName("surface_menu");
    fit_height_action =
        menu_->addAction(QCoreApplication::translate("SurfaceMenu", "Fit height to data"));
    fit_height_action->setObjectName("surface_fit_height_action");
    fit_height_action->setCheckable(true);
    connect(fit_height_action, &QAction::toggled, this,
            [this](bool on) { view_->set_height_fit(on, *history_); });
    reset_view_action = menu_->addAction(QCoreApplication::translate("SurfaceMenu", "Reset view"));
    reset_view_action->setObjectName("surface_reset_view_action");
    connect(reset_view_action, &QAction::triggered, view_, &SurfaceView::reset_view);
    view_->installEventFilter(this);
}

bool SurfaceMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::ContextMenu) {
        // popup() returns at once, so the event loop runs on while the menu is open. Returning
        // true keeps the event from the view's own handlers.
        menu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}
