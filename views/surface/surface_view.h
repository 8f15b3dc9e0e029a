// SPDX-License-Identifier: GPL-3.0-or-later
// views/surface/: the 3D page. This view and its native window, the painter
// and OpenGL renderer, the mesh and how it samples the history, the camera,
// the labels and the fits of the box to the data.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/viewer_parameters.h"
#include "views/page_view.h"
#include "views/surface/height_fit.h"
#include "views/surface/label_layout.h"
#include "views/surface/mesh_sampling.h"
#include "views/surface/orbit_camera.h"
#include "views/surface/scene_geometry.h"
#include "views/surface/surface_state.h"

class PaintScheduler;
class QOffscreenSurface;
class QTimer;
class SurfacePainter;
class SurfaceWindow;
class WaterfallBuffer;

// The 3D page: the history as a height-coloured surface over the
// time-frequency plane, three black grid walls, tick labels and titles, seen
// through an orbit camera (left drag orbits, wheel zooms, middle drag or
// Ctrl/Shift + left drag pans).
//
// The frames are drawn into a native window inside this widget (see
// SurfaceWindow), so the rest of the main window never composes through
// OpenGL. The GL context is made only when the view is first shown or
// captured. The scene calls below only store data; frames follow when the
// paint pacing allows (PaintScheduler), merged, never queued.
class SurfaceView : public QWidget, public PageView {
    Q_OBJECT
  public:
    explicit SurfaceView(QWidget* parent = nullptr);
    ~SurfaceView() override;

    // The page: update_surface() and capture_frame().
    QWidget* page_widget() override { return this; }
    void show_history(const WaterfallBuffer& history) override { update_surface(history); }
    QImage page_image() override { return capture_frame(); }

    // From the start-up amplitude limits; the controller calls it once.
    void set_colour_coefficients(double amp_min, double amp_max);
    void clear_scene();
    // The view reads its heights from h, at mesh resolution, until it is
    // given another history: h must live as long as that (an empty history
    // lets go of it, and of the heights).
    void build_scene(const ViewerParameters& p, const WaterfallBuffer& h);
    // The surface follows h; only rows pushed since the last frame are
    // pooled again.
    void update_surface(const WaterfallBuffer& h);
    // The current frame with its labels, in device pixels, drawn now.
    QImage capture_frame();

    bool has_scene() const { return has_scene_; }
    const ColourCoefficients& colour_coefficients() const { return coefficients_; }
    const SceneGrids& grids() const { return grids_; }
    const std::vector<SceneText>& labels() const { return labels_; }
    OrbitCamera& camera() { return camera_; }
    const OrbitCamera& camera() const { return camera_; }
    // Widget position of a scene point; (NaN, NaN) when it lies behind the camera.
    QPointF project(const ScenePoint& p) const;
    // Rows and columns of the mesh drawn (fewer than D x N when thinned or
    // when only part of the surface is in view).
    QSize mesh_size() const;
    // The rows and columns the current camera gives a vertex (MeshSampling).
    MeshSampling mesh_sampling() const;
    // GL_MAX_TEXTURE_SIZE of the view's context (made now if need be).
    int max_texture_size();
    // Frames shown on screen so far, and the slices the last one was drawn in.
    std::uint64_t frames_shown() const { return frames_shown_; }
    int last_frame_slices() const { return last_frame_slices_; }
    // Runs the event loop until more than `count` frames were shown; false
    // after timeout_ms.
    bool wait_for_frames_beyond(std::uint64_t count, int timeout_ms);

    // "Fit height to data": while on, the finite range of the history given
    // here and to every later update is stretched over the box's amplitude
    // span (heights, colours and amplitude labels); the parameters stay.
    void set_height_fit(bool on, const WaterfallBuffer& h);
    bool height_fit_on() const { return fit_on_; }
    const HeightFit& height_fit() const { return fit_; }
    // Back to the camera's start position for the current scene.
    void reset_view();
    // Which of labels() the last frame drew (LabelLayout: a tick label that
    // finds no free place near its anchor is left out; axis ends and titles
    // never are), and where: the centre of each text, in widget pixels.
    const std::vector<bool>& labels_drawn() const { return labels_drawn_; }
    const std::vector<LabelLayout::Place>& label_places() const { return label_places_; }
    // The glyphs' box of label i as the last frame drew it, in widget pixels.
    QRectF label_box(size_t i) const;

  signals:
    // The surface's heights could not have their memory: the frame shows no
    // surface until they can.
    void heights_refused();

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    // The painter and its context, made at first need.
    SurfacePainter& painter();
    void exposure_changed(bool exposed);
    // Asks for a frame of the current camera, size and scene.
    void request_frame();
    void paint_frame();
    // One slice of the frame being drawn; true when it is whole.
    bool draw_slice();
    void next_slice();
    QSize device_size() const;
    SurfaceFrame make_frame() const;
    void follow_data(const WaterfallBuffer& h);
    void frame_camera();
    // Hands the scene's texts to the painter (after a change of labels_).
    void send_labels();
    // Where the current camera shows the labels (LabelLayout).
    std::vector<LabelLayout::Place> place_labels() const;
    void keep_label_places(const SurfaceFrame& frame);
    QMatrix4x4 scene_to_clip() const;

    const QFont tick_font_;
    const QFont label_font_;
    ColourCoefficients coefficients_;
    SceneGrids grids_;
    std::vector<SceneText> labels_;
    std::vector<SceneText> base_labels_;  // before a height fit
    std::vector<QRectF> label_inks_;      // of labels_, around their centres, in widget pixels
    std::vector<bool> labels_drawn_;
    std::vector<LabelLayout::Place> label_places_;
    HeightFit fit_;
    bool fit_on_ = false;
    ScenePoint orbit_centre_, box_low_, box_high_;
    ViewerParameters params_;
    bool has_scene_ = false;
    OrbitCamera camera_;
    QPoint last_mouse_;

    SurfaceState state_;
    std::uint64_t frames_shown_ = 0;
    SurfaceWindow* window_ = nullptr;
    QWidget* container_ = nullptr;
    PaintScheduler* frames_ = nullptr;
    // Slices of a frame: about slice_ms of this thread each, sized from the last.
    static constexpr double slice_ms = 4;
    static constexpr long fewest_slice_cells = 1024, most_slice_cells = 1L << 22;
    long slice_cells_ = 8192;
    double ms_per_cell_ = 0;
    bool frame_drawn_ = false;  // every slice of the frame handed to the rasteriser
    double frame_busy_ms_ = 0;  // of this thread, on the frame so far
    int frame_slices_ = 0, last_frame_slices_ = 0;
    QTimer* slices_ = nullptr;
    std::unique_ptr<QOffscreenSurface> offscreen_;
    std::unique_ptr<SurfacePainter> painter_;
};
