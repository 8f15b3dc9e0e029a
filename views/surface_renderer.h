#pragma once

#include <QMatrix4x4>
#include <QOpenGLExtraFunctions>
#include <memory>
#include <vector>

#include "views/height_fit.h"
#include "views/scene_geometry.h"

class QOpenGLShaderProgram;

// The GL side of the 3D view's surface and grid lines: a static mesh over
// the time-frequency plane whose heights (one float per vertex, from
// MeshPool) change from frame to frame. Every call needs the context current.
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

    // fit: the surface's levels are drawn (height and colour) as fit.scale * h + fit.offset.
    void draw(const QMatrix4x4& mvp, const ColourCoefficients& k, const HeightFit& fit = {});

  private:
    bool ready_ = false;
    std::unique_ptr<QOpenGLShaderProgram> surface_program_;
    std::unique_ptr<QOpenGLShaderProgram> holes_program_;
    std::unique_ptr<QOpenGLShaderProgram> line_program_;
    GLuint surface_vao_ = 0, plane_vbo_ = 0, height_vbo_ = 0, surface_ibo_ = 0;
    GLuint line_vao_ = 0, line_vbo_ = 0;
    GLsizei vertices_ = 0;
    GLsizei index_count_ = 0;
    GLsizei line_vertices_ = 0;
    bool holes_ = false;
    bool have_heights_ = false;
};
