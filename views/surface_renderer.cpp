/*
 * Keeps a triangle mesh over a plane and a set of line segments in GL buffers and draws both with
 * small shader programs. initialize() comes first and sets ready_; without it, and after
 * release(), the other calls return at once. set_mesh() fixes the vertex count, positions and
 * triangles, set_heights() then fills one float per vertex, and draw() shows the surface only once
 * both are in place. Heights have their own buffer, so they can change without sending positions
 * or indices again.
 */
#include "views/surface_renderer.h"

#include <QOpenGLShaderProgram>
#include <cstdint>

namespace {

// hole is interpolated across a triangle, so one empty corner makes it positive throughout the
// inside, which is what the fragment shader tests for. An empty vertex gets level 0 instead of its
// huge marker value, which keeps it from stretching the geometry.
const char* surface_vertex = R"(#version 330 core
layout(location = 0) in vec2 plane;    // scene x (row) and y (column * 512 / N)
layout(location = 1) in float height;  // level, or above 1e38 for no value
uniform float level_scale;  // the height fit: drawn level = level_scale * h + level_offset
uniform float level_offset;
uniform mat4 mvp;
out float level;
out float hole;

void main()
{
    bool empty = height > 1.0e38;
    hole = empty ? 1.0 : 0.0;
    level = empty ? 0.0 : height * level_scale + level_offset;
    gl_Position = mvp * vec4(plane, 10.0 * level, 1.0);
}
)";

// Built twice: with HOLES defined for a surface that has missing cells, and
// without, since a shader that may discard costs the rasteriser its early
// depth test.
const char* surface_fragment = R"(
in float level;
in float hole;
uniform vec3 coef_a;  // red, green, blue
uniform vec3 coef_b;
uniform vec3 coef_c;
out vec4 colour;

float channel(float a, float b, float c)
{
    float base = a * (level + b);
    float v = c == 1.0 ? base : (base > 0.0 ? pow(base, c) : 0.0);
    return clamp(v, 0.0, 1.0);
}

void main()
{
#ifdef HOLES
    // Any triangle touching a missing cell is left out.
    if (hole > 0.0) discard;
#endif
    colour = vec4(channel(coef_a.r, coef_b.r, coef_c.r), channel(coef_a.g, coef_b.g, coef_c.g),
                  channel(coef_a.b, coef_b.b, coef_c.b), 1.0);
}
)";

const char* line_vertex = R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat4 mvp;
void main() { gl_Position = mvp * vec4(position, 1.0); }
)";

const char* line_fragment = R"(#version 330 core
out vec4 colour;
void main() { colour = vec4(0.0, 0.0, 0.0, 1.0); }
)";

// Needs the GL context current. A null result stands for a failed compile of either stage as well
// as a failed link.
std::unique_ptr<QOpenGLShaderProgram> build(const QByteArray& vs, const QByteArray& fs) {
    auto p = std::make_unique<QOpenGLShaderProgram>();
    if (!p->addShaderFromSourceCode(QOpenGLShader::Vertex, vs) ||
        !p->addShaderFromSourceCode(QOpenGLShader::Fragment, fs) || !p->link())
        return nullptr;
    return p;
}

}  // namespace

// Both are defaulted here because the header only declares QOpenGLShaderProgram, and unique_ptr
// needs the full type to destroy it. The GL buffers are deleted by release(), not by the
// destructor.
SurfaceRenderer::SurfaceRenderer() = default;
SurfaceRenderer::~SurfaceRenderer() = default;

bool SurfaceRenderer::initialize() {
    initializeOpenGLFunctions();
    const QByteArray fragment = surface_fragment;
    // #version has to come before any other directive, so it is put in front here, ahead of the
    // HOLES define, and the shared fragment text carries none.
    surface_program_ = build(surface_vertex, "#version 330 core\n" + fragment);
    holes_program_ = build(surface_vertex, "#version 330 core\n#define HOLES\n" + fragment);
    line_program_ = build(line_vertex, line_fragment);
    if (!surface_program_ || !holes_program_ || !line_program_) return false;

    glGenVertexArrays(1, &surface_vao_);
    glGenBuffers(1, &plane_vbo_);
    glGenBuffers(1, &height_vbo_);
    glGenBuffers(1, &surface_ibo_);
    glBindVertexArray(surface_vao_);
    // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at that moment, so each
    // buffer is bound just before its own attribute is set up.
    glBindBuffer(GL_ARRAY_BUFFER, plane_vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, height_vbo_);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, 0, nullptr);
    // The index buffer binding belongs to the vertex array's state, so binding surface_vao_ later
    // brings it back; set_mesh() and draw() rely on that.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, surface_ibo_);

    glGenVertexArrays(1, &line_vao_);
    glGenBuffers(1, &line_vbo_);
    glBindVertexArray(line_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, line_vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
    vertices_ = index_count_ = line_vertices_ = 0;
    have_heights_ = false;
    ready_ = true;
    return true;
}

void SurfaceRenderer::release() {
    if (!ready_) return;
    glDeleteBuffers(1, &plane_vbo_);
    glDeleteBuffers(1, &height_vbo_);
    glDeleteBuffers(1, &surface_ibo_);
    glDeleteBuffers(1, &line_vbo_);
    glDeleteVertexArrays(1, &surface_vao_);
    glDeleteVertexArrays(1, &line_vao_);
    surface_program_.reset();
    holes_program_.reset();
    line_program_.reset();
    ready_ = false;
}

void SurfaceRenderer::set_mesh(const std::vector<int>& rows, const std::vector<int>& columns,
                               int bins) {
    if (!ready_) return;
    std::vector<float> plane;
    plane.reserve(rows.size() * columns.size() * 2);
    // With 1024 bins the factor is 0.5, so column 512 lies at y = 256; zero bins give 0 instead of
    // a division by zero.
    const float y_scale = bins > 0 ? 512.0f / float(bins) : 0.0f;
    for (int r : rows)
        for (int c : columns) {
            plane.push_back(float(r));
            plane.push_back(float(c) * y_scale);
        }
    std::vector<std::uint32_t> indices;
    const auto w = std::uint32_t(columns.size());
    // A single row or column encloses no cell; indices then stays empty and draw() skips the
    // surface.
    if (rows.size() > 1 && columns.size() > 1) {
        indices.reserve((rows.size() - 1) * (columns.size() - 1) * 6);
        for (std::uint32_t r = 0; r + 1 < rows.size(); ++r)
            for (std::uint32_t c = 0; c + 1 < w; ++c) {
                // i is the cell's first corner. With w = 3, r = 1 and c = 0 it is 3, giving the
                // triangles 3, 4, 6 and 4, 7, 6, which share the diagonal from 4 to 6.
                const std::uint32_t i = r * w + c;
                for (std::uint32_t v : {i, i + 1, i + w, i + 1, i + w + 1, i + w})
                    indices.push_back(v);
            }
    }
    glBindVertexArray(surface_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, plane_vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(plane.size() * sizeof(float)), plane.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, height_vbo_);
    // plane holds two floats per vertex and the heights need one, hence the half. The null pointer
    // only reserves space; its contents are undefined until set_heights(), so have_heights_ is
    // cleared below.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(plane.size() / 2 * sizeof(float)), nullptr,
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    vertices_ = GLsizei(plane.size() / 2);
    index_count_ = GLsizei(indices.size());
    have_heights_ = false;
}

void SurfaceRenderer::set_heights(const std::vector<float>& heights, bool holes) {
    // Heights sized for another mesh are ignored, so the write below cannot run past the storage
    // set_mesh() reserved.
    if (!ready_ || GLsizei(heights.size()) != vertices_) return;
    glBindBuffer(GL_ARRAY_BUFFER, height_vbo_);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(heights.size() * sizeof(float)), heights.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    holes_ = holes;
    have_heights_ = true;
}

void SurfaceRenderer::set_lines(const std::vector<SceneSegment>& segments) {
    if (!ready_) return;
    std::vector<float> v;
    v.reserve(segments.size() * 6);
    for (const auto& s : segments)
        for (const ScenePoint& p : {s.a, s.b}) {
            v.push_back(float(p.x));
            v.push_back(float(p.y));
            v.push_back(float(p.z));
        }
    glBindBuffer(GL_ARRAY_BUFFER, line_vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    line_vertices_ = GLsizei(v.size() / 3);
}

void SurfaceRenderer::draw(const QMatrix4x4& mvp, const ColourCoefficients& k,
                           const HeightFit& fit) {
    if (!ready_) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    if (have_heights_ && index_count_ > 0) {
        const auto& c = k.c;
        QOpenGLShaderProgram& p = holes_ ? *holes_program_ : *surface_program_;
        p.bind();
        p.setUniformValue("mvp", mvp);
        p.setUniformValue("level_scale", float(fit.scale));
        p.setUniformValue("level_offset", float(fit.offset));
        // c holds three numbers per channel, first for red, then green, then blue, so each uniform
        // gathers every third one.
        p.setUniformValue("coef_a", float(c[0]), float(c[3]), float(c[6]));
        p.setUniformValue("coef_b", float(c[1]), float(c[4]), float(c[7]));
        p.setUniformValue("coef_c", float(c[2]), float(c[5]), float(c[8]));
        // Grid lines lying on a flat surface stay visible; no slope term, which
        // would push steep triangles behind lines far below them.
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the triangles slightly away from the viewer, so that lines in the same plane,
        // drawn afterwards, pass the depth test.
        glPolygonOffset(0, 2);
        glBindVertexArray(surface_vao_);
        glDrawElements(GL_TRIANGLES, index_count_, GL_UNSIGNED_INT, nullptr);
        glDisable(GL_POLYGON_OFFSET_FILL);
        p.release();
    }
    if (line_vertices_ > 0) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        line_program_->bind();
        line_program_->setUniformValue("mvp", mvp);
        glBindVertexArray(line_vao_);
        glDrawArrays(GL_LINES, 0, line_vertices_);
        line_program_->release();
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    glDisable(GL_DEPTH_TEST);
}
