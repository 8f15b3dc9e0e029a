#pragma once

#include <QFont>
#include <QOpenGLWidget>
#include <QPoint>
#include <vector>

#include "common/viewer_parameters.h"
#include "views/height_fit.h"
#include "views/height_ring.h"
#include "views/orbit_camera.h"
#include "views/scene_geometry.h"
#include "views/surface_renderer.h"

class WaterfallBuffer;

// The 3D page: the history as a height-coloured surface over the
// time-frequency plane, three black grid walls, tick labels and titles, seen
// through an orbit camera (left drag orbits, wheel zooms, middle drag or
// Ctrl/Shift + left drag pans).
//
// It may be created and fed while hidden and before any GL context exists:
// the scene calls below only store data on the CPU side; uploads happen when
// the widget paints with its context current.
class SurfaceView : public QOpenGLWidget {
    Q_OBJECT
  public:
    explicit SurfaceView(QWidget* parent = nullptr);
    ~SurfaceView() override;

    // From the start-up amplitude limits; the controller calls it once.
    void set_colour_coefficients(double amp_min, double amp_max);
    void clear_scene();
    // Both throw std::bad_alloc when the heights of a history of a new size
    // cannot be copied; the view then shows no surface until a later update.
    void build_scene(const ViewerParameters& p, const WaterfallBuffer& h);
    // The surface's heights become the whole history; only rows pushed since
    // the last update are copied and uploaded. An empty history frees the
    // heights and their texture.
    void update_surface(const WaterfallBuffer& h);
    // The current frame with its labels, in device pixels.
    QImage capture_frame();

    bool has_scene() const { return has_scene_; }
    const ColourCoefficients& colour_coefficients() const { return coefficients_; }
    const SceneGrids& grids() const { return grids_; }
    const std::vector<SceneText>& labels() const { return labels_; }
    OrbitCamera& camera() { return camera_; }
    const OrbitCamera& camera() const { return camera_; }
    // Widget position of a scene point; (NaN, NaN) when it lies behind the camera.
    QPointF project(const ScenePoint& p) const;
    // Rows and columns of the mesh last drawn (fewer than D x N when decimated).
    QSize mesh_size() const { return {mesh_columns_, mesh_rows_}; }
    // GL_MAX_TEXTURE_SIZE of the context; 0 before the first paint. Larger
    // histories are split into texture layers (rows) or pooled (columns).
    int max_texture_size() const { return renderer_.max_texture_size(); }

    // "Fit height to data": while on, the finite range of the history given
    // here and to every later update is stretched over the box's amplitude
    // span (heights, colours and amplitude labels); the parameters stay.
    void set_height_fit(bool on, const WaterfallBuffer& h);
    bool height_fit_on() const { return fit_on_; }
    const HeightFit& height_fit() const { return fit_; }
    // Back to the camera's start position for the current scene.
    void reset_view();
    // Which of labels() the last frame drew: tick labels that would cover
    // another label are left out.
    const std::vector<bool>& labels_drawn() const { return labels_drawn_; }

  protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    void release_gl();
    void refresh_mesh();
    double screen_length(const ScenePoint& a, const ScenePoint& b) const;
    void paint_labels();
    void follow_data(const WaterfallBuffer& h);
    void frame_camera();
    QMatrix4x4 scene_to_clip() const;

    const QFont tick_font_;
    const QFont label_font_;
    ColourCoefficients coefficients_;
    SceneGrids grids_;
    std::vector<SceneText> labels_;
    std::vector<SceneText> base_labels_;  // before a height fit
    std::vector<bool> labels_drawn_;
    HeightFit fit_;
    bool fit_on_ = false;
    ScenePoint orbit_centre_, box_low_, box_high_;
    ViewerParameters params_;
    bool has_scene_ = false;
    HeightRing ring_;
    OrbitCamera camera_;
    SurfaceRenderer renderer_;
    bool lines_dirty_ = true;
    int mesh_depth_ = 0, mesh_bins_ = 0, mesh_row_step_ = 0, mesh_column_step_ = 0;
    int mesh_rows_ = 0, mesh_columns_ = 0;
    QPoint last_mouse_;
};
