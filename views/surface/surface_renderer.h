// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMatrix4x4>
#include <QOpenGLExtraFunctions>
#include <QVector3D>
#include <memory>
#include <vector>

#include "views/surface/height_fit.h"
#include "views/surface/scene_geometry.h"
#include "views/surface/strip_order.h"

class QOpenGLShaderProgram;

// The GL side of the 3D view's surface and grid lines: a static mesh over
// the time-frequency plane whose heights (one float per vertex, from
// MeshPool) change from frame to frame. Every call needs the context current.
//
// The surface can be drawn in slices of a number of cells each, so that a
// frame of a fine mesh leaves the thread free in between (SurfaceView); its
// cells go nearest the eye first (StripOrder).
class SurfaceRenderer : protected QOpenGLExtraFunctions {
  public:
    SurfaceRenderer();
    ~SurfaceRenderer();

    bool initialize();  // false when the shaders do not build
    void release();

    // Mesh through the given logical rows (scene x) and columns (scene
    // y = column * 512 / bins).
    void set_mesh(const std::vector<int>& rows, const std::vector<int>& columns, int bins);
    // One height per mesh vertex, rows first; MeshPool::hole for none.
    void set_heights(const std::vector<float>& heights, bool holes);
    void set_lines(const std::vector<SceneSegment>& segments);

    // A surface seen through mvp from eye (the camera's place in the scene)
    // is to be drawn.
    void begin_surface(const QMatrix4x4& mvp, const QVector3D& eye, const HeightFit& fit);
    // Draws up to `cells` more of its cells; true when none is left. fit:
    // the levels are drawn (height and colour) as fit.scale * h + fit.offset.
    // The mesh and heights must stay as they were at begin_surface.
    bool draw_surface(const QMatrix4x4& mvp, const ColourCoefficients& k, const HeightFit& fit,
                      long cells);
    // The grid lines, after the surface that may hide them.
    void draw_lines(const QMatrix4x4& mvp);
    // All of it at once.
    void draw(const QMatrix4x4& mvp, const QVector3D& eye, const ColourCoefficients& k,
              const HeightFit& fit = {});

  private:
    using MultiDraw = void(QOPENGLF_APIENTRYP)(GLenum, const GLsizei*, GLenum, const void* const*,
                                               GLsizei);
    MultiDraw multi_draw_ = nullptr;
    bool ready_ = false;
    std::unique_ptr<QOpenGLShaderProgram> surface_program_;
    std::unique_ptr<QOpenGLShaderProgram> holes_program_;
    std::unique_ptr<QOpenGLShaderProgram> line_program_;
    GLuint surface_vao_ = 0, plane_vbo_ = 0, height_vbo_ = 0, surface_ibo_ = 0;
    GLuint line_vao_ = 0, line_vbo_ = 0;
    GLsizei vertices_ = 0;
    GLsizei line_vertices_ = 0;
    bool holes_ = false;
    bool have_heights_ = false;
    bool have_indices_ = false;
    float level_low_ = 0, level_high_ = 0;  // of the heights, holes left out
    std::vector<double> row_x_, column_y_;  // the mesh's vertex positions in the scene
    // The surface being drawn: its pieces, nearest first, and the next to draw.
    std::vector<StripOrder::Piece> pieces_;
    size_t next_piece_ = 0;
    std::vector<GLsizei> counts_;  // of a slice, kept to spare allocations
    std::vector<const void*> offsets_;
};
