#pragma once

#include <QSurfaceFormat>
#include <QThread>

#include "views/label_renderer.h"
#include "views/mesh_pool.h"
#include "views/surface_renderer.h"
#include "views/surface_shared.h"

class QOffscreenSurface;
class QOpenGLContext;
class QWindow;

// Draws the 3D view's frames on a thread of its own, so that a frame that
// takes a software rasteriser many milliseconds never holds up the GUI
// thread, which takes rows in. Frames follow the view's requests, merged,
// paced like any repaint (PaintPacer); captures are drawn offscreen and
// handed back. Owns the GL context and everything in it.
class SurfaceRenderThread : public QThread {
  public:
    // window shows the frames; offscreen serves captures and set-up. Both
    // are made on the GUI thread and must outlive the thread.
    SurfaceRenderThread(SurfaceShared& shared, QWindow* window, QOffscreenSurface* offscreen,
                        double frame_ms);
    ~SurfaceRenderThread() override;  // stops the thread

  protected:
    void run() override;

  private:
    bool set_up(QOpenGLContext& context);
    void take_state();  // with the lock held
    void prepare();     // GL uploads of what take_state() brought
    void draw(QSize size);
    QImage capture(QOpenGLContext& context);

    SurfaceShared& shared_;
    QWindow* window_;
    QOffscreenSurface* offscreen_;
    double frame_ms_;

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
