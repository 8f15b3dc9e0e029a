// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/surface/surface_window.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

SurfaceWindow::SurfaceWindow(QWidget* events_to) : events_to_(events_to) {
    setSurfaceType(QSurface::OpenGLSurface);
}

void SurfaceWindow::exposeEvent(QExposeEvent*) {
    if (exposure_changed) exposure_changed(isExposed());
}

void SurfaceWindow::resizeEvent(QResizeEvent*) {
    if (resized) resized();
}

void SurfaceWindow::forward(QEvent* e) {
    // The window fills the widget, so positions carry over unchanged.
    QCoreApplication::sendEvent(events_to_, e);
}

void SurfaceWindow::mousePressEvent(QMouseEvent* e) {
    forward(e);
    // A native window gets no context-menu event of its own: the page's
    // context menu opens on the right button, as over any widget.
    if (e->button() == Qt::RightButton) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, e->position().toPoint(),
                               e->globalPosition().toPoint(), e->modifiers());
        forward(&menu);
    }
}
void SurfaceWindow::mouseReleaseEvent(QMouseEvent* e) {
    forward(e);
}
void SurfaceWindow::mouseMoveEvent(QMouseEvent* e) {
    forward(e);
}
void SurfaceWindow::wheelEvent(QWheelEvent* e) {
    forward(e);
}
