// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QAction;
class QMenu;
class SurfaceView;
class WaterfallBuffer;

// The 3D view's context menu: "Fit height to data" (checkable, off at
// start) stretches the finite range of the data over the box's height, with
// amplitude labels to match, without changing the parameters; "Reset view"
// puts the camera back where a new scene starts. The history must outlive
// this object; it may be reassigned in place.
class SurfaceMenu : public QObject {
    Q_OBJECT
  public:
    SurfaceMenu(SurfaceView* view, const WaterfallBuffer* history, QObject* parent = nullptr);

    QMenu* menu() const { return menu_; }
    QAction* fit_height_action = nullptr;
    QAction* reset_view_action = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    SurfaceView* view_;
    const WaterfallBuffer* history_;
    QMenu* menu_ = nullptr;
};
