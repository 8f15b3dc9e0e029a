// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/surface/surface_renderer.h"

#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Draws the surface as triangle strips over a fixed plane of vertices, with the heights in a
// buffer of their own, then the grid lines. set_mesh() settles the vertex count and the indices,
// set_heights() fills the levels and notes their span, and begin_surface() uses both to list the
// pieces in view, which draw_surface() uses up slice by slice. Colour is worked out per fragment
// from the interpolated level, so a new height fit or new coefficients need no new buffers.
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

// Line positions are complete scene coordinates: z is taken as it is, without the surface shader's
// factor of 10 or its height fit.
const char* line_vertex = R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat4 mvp;
void main() { gl_Position = mvp * vec4(position, 1.0); }
)";

const char* line_fragment = R"(#version 330 core
out vec4 colour;
void main() { colour = vec4(0.0, 0.0, 0.0, 1.0); }
)";

// Null when a stage does not compile or the program does not link; initialize() tests for that.
std::unique_ptr<QOpenGLShaderProgram> build(const QByteArray& vs, const QByteArray& fs) {
    auto p = std::make_unique<QOpenGLShaderProgram>();
    if (!p->addShaderFromSourceCode(QOpenGLShader::Vertex, vs) ||
        !p->addShaderFromSourceCode(QOpenGLShader::Fragment, fs) || !p->link())
        return nullptr;
    return p;
}

// False when the box lies wholly outside one of the planes of the view volume.
bool box_in_view(const QMatrix4x4& m, double x0, double x1, double y0, double y1, double z0,
                 double z1) {
    // For each plane of the view volume, the number of corners beyond it. The test is made in clip
    // space, before any division by w, so corners behind the eye need no special case: x = -3 with
    // w = 2 counts as left, since -3 < -2.
    int outside[6] = {};
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: i = 5 (binary 101) takes x1, y0 and z1.
        const QVector4D c = m.map(QVector4D(float(i & 1 ? x1 : x0), float(i & 2 ? y1 : y0),
                                            float(i & 4 ? z1 : z0), 1.0f));
        const float w = c.w();
        outside[0] += c.x() < -w;
        outside[1] += c.x() > w;
        outside[2] += c.y() < -w;
        outside[3] += c.y() > w;
        outside[4] += c.z() < -w;
        outside[5] += c.z() > w;
    }
    // Only all eight corners beyond one same plane prove the box unseen. Four to the left and four
    // to the right may span the view, so such a box is kept; a box kept needlessly costs drawing
    // time, not correctness.
    for (int n : outside)
        if (n == 8) return false;
    return true;
}

}  // namespace

// Defined here, where QOpenGLShaderProgram is a complete type, as the unique_ptr members need in
// order to delete it.
SurfaceRenderer::SurfaceRenderer() = default;
SurfaceRenderer::~SurfaceRenderer() = default;

bool SurfaceRenderer::initialize() {
    initializeOpenGLFunctions();
    // In every desktop OpenGL since 1.4, but not among Qt's ES-shaped functions.
    multi_draw_ = reinterpret_cast<MultiDraw>(
        QOpenGLContext::currentContext()->getProcAddress("glMultiDrawElements"));
    // The fragment text has no #version of its own: that directive must come first, and the HOLES
    // define has to fit between it and the code.
    const QByteArray fragment = surface_fragment;
    surface_program_ = build(surface_vertex, "#version 330 core\n" + fragment);
    holes_program_ = build(surface_vertex, "#version 330 core\n#define HOLES\n" + fragment);
    line_program_ = build(line_vertex, line_fragment);
    // Returns before any buffer is made; ready_ stays false, and the other methods then do no GL
    // work.
    if (!surface_program_ || !holes_program_ || !line_program_ || !multi_draw_) return false;

    glGenVertexArrays(1, &surface_vao_);
    glGenBuffers(1, &plane_vbo_);
    glGenBuffers(1, &height_vbo_);
    glGenBuffers(1, &surface_ibo_);
    glBindVertexArray(surface_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, plane_vbo_);
    // glVertexAttribPointer records the array buffer bound at the time, so each buffer is bound
    // just before its own attribute is described.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, height_vbo_);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, 0, nullptr);
    // The index buffer's binding belongs to the vertex array, so it is made while that is bound
    // and comes back with it at each draw.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, surface_ibo_);

    glGenVertexArrays(1, &line_vao_);
    glGenBuffers(1, &line_vbo_);
    glBindVertexArray(line_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, line_vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
    vertices_ = line_vertices_ = 0;
    have_heights_ = have_indices_ = false;
    pieces_.clear();
    ready_ = true;
    return true;
}

void SurfaceRenderer::release() {
    // Also makes a second call harmless, as ready_ is cleared at the end.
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
    // With 1024 bins the scale is 0.5, so column 512 lies at y = 256. Without bins all columns
    // fall on y = 0 instead of dividing by zero.
    const float y_scale = bins > 0 ? 512.0f / float(bins) : 0.0f;
    row_x_.assign(rows.begin(), rows.end());
    column_y_.clear();
    // Multiplied as float and only then widened, so that the ordering and the view test use
    // exactly the positions in the vertex buffer.
    for (int c : columns) column_y_.push_back(double(float(c) * y_scale));
    // Rows outside, columns inside: this gives vertex (r, c) the number r * columns + c that the
    // indices use.
    for (int r : rows)
        for (int c : columns) {
            plane.push_back(float(r));
            plane.push_back(float(c) * y_scale);
        }
    // Every row of cells twice as a strip (StripOrder): columns rising, then
    // falling; in both, each cell is cut along the same diagonal.
    const auto indices = StripOrder::indices(int(rows.size()), int(columns.size()));
    glBindVertexArray(surface_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, plane_vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(plane.size() * sizeof(float)), plane.data(),
                 GL_STATIC_DRAW);
    // Storage only, one float per vertex where the plane has two. The contents are undefined until
    // set_heights(), hence have_heights_ is cleared below.
    glBindBuffer(GL_ARRAY_BUFFER, height_vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(plane.size() / 2 * sizeof(float)), nullptr,
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    vertices_ = GLsizei(plane.size() / 2);
    have_indices_ = !indices.empty();
    have_heights_ = false;
    // Old pieces point into the replaced index buffer. With the list empty, a surface still being
    // drawn counts as done.
    pieces_.clear();
}

void SurfaceRenderer::set_heights(const std::vector<float>& heights, bool holes) {
    // Heights of another number than the mesh's vertices are ignored, since glBufferSubData must
    // stay within the storage made by set_mesh().
    if (!ready_ || GLsizei(heights.size()) != vertices_) return;
    // The levels' span, for the boxes of the pieces that may be in view.
    float low = 0, high = 0;
    bool any = false;
    // Holes and NaN fail the comparison and stay out of the span. The first level sets both ends,
    // so -90 and -40 give -90 to -40 and not a top of 0; with no level at all the span is 0 to 0.
    for (float h : heights)
        if (h < 1.0e37f) {
            low = any ? std::min(low, h) : h;
            high = any ? std::max(high, h) : h;
            any = true;
        }
    level_low_ = low;
    level_high_ = high;
    glBindBuffer(GL_ARRAY_BUFFER, height_vbo_);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(heights.size() * sizeof(float)), heights.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    holes_ = holes;
    have_heights_ = true;
}

void SurfaceRenderer::set_lines(const std::vector<SceneSegment>& segments) {
    if (!ready_) return;
    std::vector<float> v;
    // Two ends of three floats each: one segment gives 6 floats and so 2 vertices. An empty list
    // leaves none, and draw_lines() then returns at once.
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

void SurfaceRenderer::begin_surface(const QMatrix4x4& mvp, const QVector3D& eye,
                                    const HeightFit& fit) {
    // Emptied before the checks, so that without heights or indices draw_surface() finds nothing
    // left to do.
    pieces_.clear();
    next_piece_ = 0;
    if (!ready_ || !have_heights_ || !have_indices_) return;
    // Pieces of a few dozen cells, of which those wholly out of view are left
    // out: a zoomed camera sees a small part of the mesh it is given.
    constexpr int piece_cells = 48;
    const auto all =
        StripOrder::split(StripOrder::near_first(row_x_, column_y_, eye.x(), eye.y()), piece_cells);
    const int rows = int(row_x_.size()), columns = int(column_y_.size());
    // The same height as in the vertex shader, 10 * (scale * h + offset). A negative scale turns
    // the ends round: levels 1 to 3 at scale -1 and offset 0 give -10 and -30, hence the min and
    // max below.
    const double z0 = 10 * (fit.scale * level_low_ + fit.offset),
                 z1 = 10 * (fit.scale * level_high_ + fit.offset);
    pieces_.reserve(all.size());
    for (const auto& p : all) {
        const auto s = StripOrder::span(p, rows, columns);
        // Row of cells s.row lies between vertex rows s.row and s.row + 1. The box has the height
        // span of the whole surface, so a piece may be kept though its own cells are out of view.
        if (box_in_view(mvp, row_x_[size_t(s.row)], row_x_[size_t(s.row) + 1],
                        column_y_[size_t(s.first_column)], column_y_[size_t(s.last_column)],
                        std::min(z0, z1), std::max(z0, z1)))
            pieces_.push_back(p);
    }
}

bool SurfaceRenderer::draw_surface(const QMatrix4x4& mvp, const ColourCoefficients& k,
                                   const HeightFit& fit, long cells) {
    if (!ready_ || next_piece_ >= pieces_.size()) return true;
    // The pieces of this slice: whole ones while they fit, then the first
    // cells of the next, whose rest waits for the next slice.
    counts_.clear();
    offsets_.clear();
    while (next_piece_ < pieces_.size() && cells > 0) {
        StripOrder::Piece& p = pieces_[next_piece_];
        // The budget is counted in cells, and a piece larger than what is left of it is cut.
        const int take = int(std::min<long>(StripOrder::cells(p), cells));
        // A strip of n cells has 2n + 2 indices. From a piece at 100 with 98 indices (48 cells), a
        // budget of 20 draws 42 indices, 100 to 141; the rest starts at 140 with 58 indices, or 28
        // cells. Indices 140 and 141 are used twice, as they form the edge both parts share.
        counts_.push_back(GLsizei(2 * take + 2));
        // With an index buffer bound, this pointer is a byte offset into it: index 100 becomes
        // 400.
        offsets_.push_back(reinterpret_cast<const void*>(size_t(p.first) * sizeof(std::uint32_t)));
        cells -= take;
        if (take == StripOrder::cells(p)) {
            ++next_piece_;
        } else {
            p.first += 2 * take;
            p.count -= 2 * take;
        }
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    const auto& c = k.c;
    QOpenGLShaderProgram& program = holes_ ? *holes_program_ : *surface_program_;
    program.bind();
    program.setUniformValue("mvp", mvp);
    program.setUniformValue("level_scale", float(fit.scale));
    program.setUniformValue("level_offset", float(fit.offset));
    // The nine coefficients come channel by channel (a, b, c of red, then green, then blue), while
    // the shader takes one vector per letter, hence the steps of three.
    program.setUniformValue("coef_a", float(c[0]), float(c[3]), float(c[6]));
    program.setUniformValue("coef_b", float(c[1]), float(c[4]), float(c[7]));
    program.setUniformValue("coef_c", float(c[2]), float(c[5]), float(c[8]));
    // Grid lines lying on a flat surface stay visible; no slope term, which
    // would push steep triangles behind lines far below them.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0, 2);
    glBindVertexArray(surface_vao_);
    // The strips are drawn in list order, which keeps the nearest first within the slice as well
    // as between slices.
    multi_draw_(GL_TRIANGLE_STRIP, counts_.data(), GL_UNSIGNED_INT, offsets_.data(),
                GLsizei(counts_.size()));
    glBindVertexArray(0);
    // Switched off again so that whatever the context draws next, the labels for one, starts
    // without the offset and the depth test.
    glDisable(GL_POLYGON_OFFSET_FILL);
    program.release();
    glDisable(GL_DEPTH_TEST);
    return next_piece_ >= pieces_.size();
}

void SurfaceRenderer::draw_lines(const QMatrix4x4& mvp) {
    if (!ready_ || line_vertices_ <= 0) return;
    glEnable(GL_DEPTH_TEST);
    // Less or equal, as for the surface, so that a line at exactly the stored depth still shows.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    line_program_->bind();
    line_program_->setUniformValue("mvp", mvp);
    glBindVertexArray(line_vao_);
    glDrawArrays(GL_LINES, 0, line_vertices_);
    glBindVertexArray(0);
    line_program_->release();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

void SurfaceRenderer::draw(const QMatrix4x4& mvp, const QVector3D& eye, const ColourCoefficients& k,
                           const HeightFit& fit) {
    begin_surface(mvp, eye, fit);
    // The largest long as budget lets a single call use up the whole list, so the result need not
    // be looked at.
    draw_surface(mvp, k, fit, std::numeric_limits<long>::max());
    draw_lines(mvp);
}
