#include "views/surface_renderer.h"

#include <QOpenGLShaderProgram>
#include <algorithm>
#include <cstdint>

#include "views/height_ring.h"

namespace {

const char* surface_vertex = R"(#version 330 core
layout(location = 0) in ivec2 cell;  // logical row, column
uniform sampler2DArray heights;
uniform int head;
uniform int depth;
uniform int bins;
uniform int layer_rows;
uniform int pool;
uniform int column_step;
uniform float y_scale;
uniform float level_scale;  // the height fit: drawn level = level_scale * h + level_offset
uniform float level_offset;
uniform mat4 mvp;
out float level;
out float hole;

float fetch(int p, int t) { return texelFetch(heights, ivec3(t, p % layer_rows, p / layer_rows), 0).r; }

void main()
{
    int p = cell.x + head;
    if (p >= depth) p -= depth;
    // A decimated vertex stands for the columns up to the next one: keep the
    // largest so narrow peaks stay visible.
    int last = min(cell.y + column_step, bins) - 1;
    float h = 3.0e38;
    for (int t = cell.y / pool; t <= last / pool; ++t) {
        float v = fetch(p, t);
        if (v < 1.0e38 && (h > 1.0e38 || v > h)) h = v;
    }
    bool empty = h > 1.0e38;
    hole = empty ? 1.0 : 0.0;
    level = empty ? 0.0 : h * level_scale + level_offset;
    gl_Position = mvp * vec4(float(cell.x), float(cell.y) * y_scale, 10.0 * level, 1.0);
}
)";

// Built twice: with HOLES defined for a history that has missing cells, and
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

std::unique_ptr<QOpenGLShaderProgram> build(const char* vs, const QByteArray& fs) {
    auto p = std::make_unique<QOpenGLShaderProgram>();
    if (!p->addShaderFromSourceCode(QOpenGLShader::Vertex, vs) ||
        !p->addShaderFromSourceCode(QOpenGLShader::Fragment, fs) || !p->link())
        return nullptr;
    return p;
}

}  // namespace

SurfaceRenderer::SurfaceRenderer() = default;
SurfaceRenderer::~SurfaceRenderer() = default;

bool SurfaceRenderer::initialize() {
    initializeOpenGLFunctions();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size_);
    glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &max_layers_);
    const QByteArray fragment = surface_fragment;
    surface_program_ = build(surface_vertex, "#version 330 core\n" + fragment);
    holes_program_ = build(surface_vertex, "#version 330 core\n#define HOLES\n" + fragment);
    line_program_ = build(line_vertex, line_fragment);
    if (!surface_program_ || !holes_program_ || !line_program_) return false;

    glGenTextures(1, &texture_);
    glGenVertexArrays(1, &surface_vao_);
    glGenBuffers(1, &surface_vbo_);
    glGenBuffers(1, &surface_ibo_);
    glBindVertexArray(surface_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, surface_vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribIPointer(0, 2, GL_INT, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, surface_ibo_);

    glGenVertexArrays(1, &line_vao_);
    glGenBuffers(1, &line_vbo_);
    glBindVertexArray(line_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, line_vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
    depth_ = bins_ = 0;
    index_count_ = line_vertices_ = 0;
    ready_ = true;
    return true;
}

void SurfaceRenderer::release() {
    if (!ready_) return;
    glDeleteTextures(1, &texture_);
    glDeleteBuffers(1, &surface_vbo_);
    glDeleteBuffers(1, &surface_ibo_);
    glDeleteBuffers(1, &line_vbo_);
    glDeleteVertexArrays(1, &surface_vao_);
    glDeleteVertexArrays(1, &line_vao_);
    surface_program_.reset();
    holes_program_.reset();
    line_program_.reset();
    ready_ = false;
}

void SurfaceRenderer::allocate_texture(const HeightRing& ring) {
    depth_ = ring.depth();
    bins_ = ring.bins();
    const int max = std::max(max_texture_size_, 1);
    pool_ = (bins_ + max - 1) / max;
    width_ = (bins_ + pool_ - 1) / pool_;
    layer_rows_ = std::min(depth_, max);
    layers_ = (depth_ + layer_rows_ - 1) / layer_rows_;
    drawable_ = layers_ <= max_layers_;
    if (!drawable_) return;
    glBindTexture(GL_TEXTURE_2D_ARRAY, texture_);
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_R32F, width_, layer_rows_, layers_, 0, GL_RED, GL_FLOAT,
                 nullptr);
    // A texture the driver cannot hold leaves the surface undrawn, not half drawn.
    drawable_ = glGetError() != GL_OUT_OF_MEMORY;
    if (!drawable_) return;
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0);
}

void SurfaceRenderer::upload_row(const HeightRing& ring, int p) {
    const float* data = ring.physical_row(p);
    if (pool_ > 1) {
        staging_.resize(size_t(width_));
        for (int t = 0; t < width_; ++t) staging_[size_t(t)] = ring.pooled(p, t * pool_, pool_);
        data = staging_.data();
    }
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, p % layer_rows_, p / layer_rows_, width_, 1, 1,
                    GL_RED, GL_FLOAT, data);
}

void SurfaceRenderer::upload(HeightRing& ring) {
    if (!ready_) return;
    if (ring.empty()) {
        // Nothing to show: no stale surface either, and the driver gives the
        // texture's memory back.
        if (depth_ > 0) {
            glBindTexture(GL_TEXTURE_2D_ARRAY, texture_);
            glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_R32F, 1, 1, 1, 0, GL_RED, GL_FLOAT, nullptr);
        }
        depth_ = bins_ = 0;
        return;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const bool reshape = ring.depth() != depth_ || ring.bins() != bins_;
    if (reshape) allocate_texture(ring);
    head_ = ring.head();
    holes_ = ring.has_holes();
    if (!drawable_) return;
    glBindTexture(GL_TEXTURE_2D_ARRAY, texture_);
    if (reshape || ring.all_dirty()) {
        if (pool_ == 1) {
            // Whole layers at once straight from the ring.
            for (int l = 0; l < layers_; ++l) {
                const int first = l * layer_rows_;
                const int rows = std::min(layer_rows_, depth_ - first);
                glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, l, width_, rows, 1, GL_RED, GL_FLOAT,
                                ring.physical_row(first));
            }
        } else {
            for (int p = 0; p < depth_; ++p) upload_row(ring, p);
        }
    } else {
        for (int p : ring.dirty_rows()) upload_row(ring, p);
    }
    ring.mark_uploaded();
}

void SurfaceRenderer::set_mesh(const std::vector<int>& rows, const std::vector<int>& columns,
                               int column_step) {
    if (!ready_) return;
    column_step_ = column_step;
    std::vector<std::int32_t> cells;
    cells.reserve(rows.size() * columns.size() * 2);
    for (int r : rows)
        for (int c : columns) {
            cells.push_back(r);
            cells.push_back(c);
        }
    std::vector<std::uint32_t> indices;
    const auto w = std::uint32_t(columns.size());
    if (rows.size() > 1 && columns.size() > 1) {
        indices.reserve((rows.size() - 1) * (columns.size() - 1) * 6);
        for (std::uint32_t r = 0; r + 1 < rows.size(); ++r)
            for (std::uint32_t c = 0; c + 1 < w; ++c) {
                const std::uint32_t i = r * w + c;
                for (std::uint32_t v : {i, i + 1, i + w, i + 1, i + w + 1, i + w})
                    indices.push_back(v);
            }
    }
    glBindVertexArray(surface_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, surface_vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(cells.size() * sizeof(std::int32_t)), cells.data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    index_count_ = GLsizei(indices.size());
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
    line_vertices_ = GLsizei(v.size() / 3);
}

void SurfaceRenderer::draw(const QMatrix4x4& mvp, const ColourCoefficients& k,
                           const HeightFit& fit) {
    if (!ready_) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    if (drawable_ && index_count_ > 0 && depth_ > 0) {
        const auto& c = k.c;
        QOpenGLShaderProgram& p = holes_ ? *holes_program_ : *surface_program_;
        p.bind();
        p.setUniformValue("mvp", mvp);
        p.setUniformValue("heights", 0);
        p.setUniformValue("head", head_);
        p.setUniformValue("depth", depth_);
        p.setUniformValue("bins", bins_);
        p.setUniformValue("layer_rows", layer_rows_);
        p.setUniformValue("pool", pool_);
        p.setUniformValue("column_step", column_step_);
        p.setUniformValue("y_scale", float(512.0 / bins_));
        p.setUniformValue("level_scale", float(fit.scale));
        p.setUniformValue("level_offset", float(fit.offset));
        p.setUniformValue("coef_a", float(c[0]), float(c[3]), float(c[6]));
        p.setUniformValue("coef_b", float(c[1]), float(c[4]), float(c[7]));
        p.setUniformValue("coef_c", float(c[2]), float(c[5]), float(c[8]));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D_ARRAY, texture_);
        // Grid lines lying on a flat surface stay visible; no slope term, which
        // would push steep triangles behind lines far below them.
        glEnable(GL_POLYGON_OFFSET_FILL);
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
