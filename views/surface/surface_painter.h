// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <memory>

#include "views/surface/label_renderer.h"
#include "views/surface/mesh_pool.h"
#include "views/surface/surface_renderer.h"
#include "views/surface/surface_state.h"

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLExtraFunctions;
class QWindow;

// Draws the 3D view's frames into its native window, or offscreen for a
// capture. Owns the GL context and everything in it; made when the view is
// first shown or captured, so a program that never opens the 3D page never
// pays for it.
class SurfacePainter {
  public:
    // window shows the frames; offscreen serves captures and set-up. Both
    // must outlive the painter.
    SurfacePainter(QWindow* window, QOffscreenSurface* offscreen);
    ~SurfacePainter();  // frees the GL objects

    int max_texture_size() const { return max_texture_size_; }

    // A frame for the window, drawn in slices (a fine mesh takes a software
    // rasteriser hundreds of ms, which the thread must not wait for in one
    // piece). start() takes what changed in state (heights, lines, labels)
    // and clears; false when the surface's heights could not have their
    // memory: the frame then shows no surface. advance() draws up to `cells`
    // more of the surface's cells, and the lines and labels after the last;
    // true when the frame is whole, for show() to put it on screen. Each
    // slice is handed to the rasteriser at once: the next slice, and show(),
    // should wait until rasterised() says it is through. The frame is given
    // up by a capture (drawn in between) or a new start().
    bool start(const SurfaceFrame& frame, SurfaceState& state);
    bool advance(long cells);
    bool rasterised();
    void show();
    bool in_frame() const { return in_frame_; }
    QSize frame_size() const { return frame_.size; }
    // The same frame, drawn offscreen and read back (null when nothing could
    // be drawn).
    QImage capture(const SurfaceFrame& frame, SurfaceState& state, bool* heights_ok = nullptr);
    // Lets go of the heights (the page is left).
    void drop_heights() { pool_.clear(); }

  private:
    void drop_fence();
    bool prepare(const SurfaceFrame& frame, SurfaceState& state);  // the context current
    void draw(const SurfaceFrame& frame, QSize size);

    QWindow* window_;
    QOffscreenSurface* offscreen_;
    std::unique_ptr<QOpenGLContext> context_;
    bool ok_ = false;
    int max_texture_size_ = 0;

    MeshPool pool_;
    SurfaceRenderer surface_;
    LabelRenderer labels_;
    // The mesh last made: depth and bins of its history and its samples.
    int mesh_depth_ = -1, mesh_bins_ = -1;
    MeshSampling mesh_;
    bool heights_uploaded_ = false;  // the renderer holds the pool's heights
    SurfaceFrame frame_;             // the one being drawn in slices
    QOpenGLExtraFunctions* gl_ = nullptr;
    GLsync fence_ = nullptr;  // after the last slice handed to the rasteriser
    bool in_frame_ = false;
};
