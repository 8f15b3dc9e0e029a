#pragma once

#include <QMatrix4x4>
#include <QOpenGLExtraFunctions>
#include <memory>
#include <vector>

#include "views/height_fit.h"
#include "views/scene_geometry.h"

class HeightRing;
class QOpenGLShaderProgram;

// The GL side of the 3D view: the height texture (the history as a ring, one
// float per cell), the static surface mesh that samples it, and the grid
// lines. Every call needs the widget's context current.
class SurfaceRenderer : protected QOpenGLExtraFunctions {
  public:
    SurfaceRenderer();
    ~SurfaceRenderer();

    bool initialize();  // false when the shaders do not build
    void release();
    bool ready() const { return ready_; }
    int max_texture_size() const { return max_texture_size_; }

    // Uploads what changed in the ring; everything when the shape changed. An
    // empty ring frees the texture.
    void upload(HeightRing& ring);
    // Mesh through the given logical rows and columns (see sample_positions).
    void set_mesh(const std::vector<int>& rows, const std::vector<int>& columns, int column_step);
    void set_lines(const std::vector<SceneSegment>& segments);

    // fit: the surface's levels are drawn (height and colour) as fit.scale * h + fit.offset.
    void draw(const QMatrix4x4& mvp, const ColourCoefficients& k, const HeightFit& fit = {});

  private:
    void allocate_texture(const HeightRing& ring);
    void upload_row(const HeightRing& ring, int physical);

    bool ready_ = false;
    int max_texture_size_ = 0;
    int max_layers_ = 0;
    std::unique_ptr<QOpenGLShaderProgram> surface_program_;
    std::unique_ptr<QOpenGLShaderProgram> holes_program_;
    std::unique_ptr<QOpenGLShaderProgram> line_program_;
    GLuint texture_ = 0;
    GLuint surface_vao_ = 0, surface_vbo_ = 0, surface_ibo_ = 0;
    GLuint line_vao_ = 0, line_vbo_ = 0;
    GLsizei index_count_ = 0;
    GLsizei line_vertices_ = 0;
    int column_step_ = 1;

    // Texture layout: `pool` columns per texel, rows split into layers of
    // `layer_rows` when the depth exceeds the largest texture.
    int depth_ = 0, bins_ = 0, pool_ = 1, width_ = 0, layer_rows_ = 0, layers_ = 0;
    int head_ = 0;
    bool holes_ = false;
    bool drawable_ = false;
    std::vector<float> staging_;
};
