// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QAction;
class QMenu;
class WaterfallBuffer;
class WaterfallPlot;

// The colour bar's context menu, for levels the user controls: "Fit levels to
// data" sets the bar's levels once to the finite range of the cells in view;
// "Hold bar levels" keeps the bar's levels on the image through reception
// redraws, so a dragged contrast stays and a colour means the same level over
// time. Off (the start), a redraw colours the data over its own range. The
// history must outlive this object; it may be reassigned in place.
class LevelMenu : public QObject {
    Q_OBJECT
  public:
    LevelMenu(WaterfallPlot* plot, const WaterfallBuffer* history, QObject* parent = nullptr);

    // The cells in view: rows and columns the visible range touches.
    void fit_levels_to_data();

    QMenu* menu() const { return menu_; }
    QAction* fit_action = nullptr;
    QAction* hold_action = nullptr;

  private:
    void context_menu(const QPoint& pos);

    WaterfallPlot* plot_;
    const WaterfallBuffer* history_;
    QMenu* menu_ = nullptr;
};
