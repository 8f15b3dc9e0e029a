#pragma once

#include <QImage>
#include <memory>
#include <vector>

#include "views/label_renderer.h"
#include "views/mesh_pool.h"
#include "views/surface_renderer.h"
#include "views/surface_state.h"

class QOffscreenSurface;
class QOpenGLContext;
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

    // False when no OpenGL 3.3 context could be had: nothing is drawn then.
    bool ready() const { return ok_; }
    int max_texture_size() const { return max_texture_size_; }

    // Takes what changed in state (heights, lines, labels), draws the frame
    // into the window and shows it.
    void paint(SurfaceState& state);
    // The same frame, drawn offscreen and read back.
    QImage capture(SurfaceState& state);

  private:
    void take_state(SurfaceState& state);
    void prepare();  // GL uploads of what take_state() brought
    void draw(QSize size);

    QWindow* window_;
    QOffscreenSurface* offscreen_;
    std::unique_ptr<QOpenGLContext> context_;
    bool ok_ = false;
    int max_texture_size_ = 0;

    SurfaceFrame frame_;
    MeshPool pool_;
    SurfaceRenderer surface_;
    LabelRenderer labels_;
    std::vector<SceneSegment> lines_;
    LabelAtlas atlas_;
    bool lines_changed_ = false, atlas_changed_ = false;
    std::vector<int> mesh_rows_, mesh_columns_;
    int mesh_bins_ = 0;
    bool mesh_changed_ = false;
};
