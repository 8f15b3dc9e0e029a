// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWindow>
#include <functional>

class QWidget;

// The native window the 3D view's frames are shown in, placed in the page
// through a window container. Being a window of its own, it keeps OpenGL out
// of the main window: the rest of the window is drawn and shown as plain
// pixels whether or not the 3D page was ever opened. Mouse and wheel events
// go on to the page widget, which owns the camera.
class SurfaceWindow : public QWindow {
    Q_OBJECT
  public:
    explicit SurfaceWindow(QWidget* events_to);

    std::function<void(bool exposed)> exposure_changed;
    std::function<void()> resized;

  protected:
    void exposeEvent(QExposeEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    void forward(QEvent* e);
    QWidget* events_to_;
};
