// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/surface/label_renderer.h"

#include <QOpenGLShaderProgram>
#include <cmath>

namespace {
// Draws the label image's cells as blended quads, one per shown place. initialize creates the
// program and GL objects and sets ready_, without which set_atlas, draw and release return at
// once. set_atlas uploads the image and keeps its entries; draw pairs these with the places by
// index and rebuilds the vertices on each call. A vertex is four floats, a viewport pixel and an
// atlas texel, which the shader scales by the two size uniforms.
const char* vertex = R"(#version 330 core
layout(location = 0) in vec2 pixel;  // from the top left of the viewport
layout(location = 1) in vec2 texel;
uniform vec2 viewport;
uniform vec2 atlas;
out vec2 uv;
void main()
{
    uv = texel / atlas;
    gl_Position = vec4(2.0 * pixel.x / viewport.x - 1.0, 1.0 - 2.0 * pixel.y / viewport.y, 0.0, 1.0);
}
)";

// The colour goes out as stored, still premultiplied, which the blend function in draw relies on.
const char* fragment = R"(#version 330 core
in vec2 uv;
uniform sampler2D text;
out vec4 colour;
void main() { colour = texture(text, uv); }
)";
}  // namespace

LabelRenderer::LabelRenderer() = default;
// Defined here, where QOpenGLShaderProgram is complete, as unique_ptr needs to delete it. The
// texture, buffer and vertex array are freed in release, not here.
LabelRenderer::~LabelRenderer() = default;

bool LabelRenderer::initialize() {
    initializeOpenGLFunctions();
    program_ = std::make_unique<QOpenGLShaderProgram>();
    // A failed compile or link returns before any texture, buffer or array is generated, so only
    // the program has to go.
    if (!program_->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex) ||
        !program_->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) ||
        !program_->link()) {
        program_.reset();
        return false;
    }
    glGenTextures(1, &texture_);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    // The buffer must be bound before the attribute pointers are set, since each pointer records
    // the buffer bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<void*>(2 * sizeof(float)));
    glBindVertexArray(0);
    // The new texture has no image yet, so draw does nothing until set_atlas is called again.
    entries_.clear();
    ready_ = true;
    return true;
}

void LabelRenderer::release() {
    if (!ready_) return;
    glDeleteTextures(1, &texture_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    program_.reset();
    ready_ = false;
}

void LabelRenderer::set_atlas(const LabelAtlas& atlas) {
    if (!ready_) return;
    // Taken before the null check, so that an atlas without texts empties the list and draw stops
    // showing the old ones.
    entries_ = atlas.entries;
    if (atlas.image.isNull()) return;
    // Premultiplied ARGB32 in memory is B, G, R, A on little-endian machines.
    const QImage image = atlas.image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    atlas_size_ = image.size();
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.constBits());
    // Quads have the size of their cells and start on whole pixels, so nearest filtering copies
    // texels one to one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void LabelRenderer::draw(QSize viewport, qreal dpr, const std::vector<LabelLayout::Place>& places) {
    if (!ready_ || entries_.empty() || viewport.isEmpty()) return;
    quads_.clear();
    for (size_t i = 0; i < entries_.size() && i < places.size(); ++i) {
        if (!places[i].shown) continue;
        const auto& e = entries_[i];
        const double px = places[i].centre.x() * dpr, py = places[i].centre.y() * dpr;
        if (!std::isfinite(px) || !std::isfinite(py)) continue;
        // Only the top left corner is rounded, and the size is added afterwards: a centre at 100.3
        // with a width of 48 runs from 76 to 124.
        const float x0 = float(std::round(px - e.rect.width() / 2.0));
        const float y0 = float(std::round(py - e.rect.height() / 2.0));
        const float x1 = x0 + float(e.rect.width()), y1 = y0 + float(e.rect.height());
        const float u0 = float(e.rect.left()), v0 = float(e.rect.top());
        const float u1 = u0 + float(e.rect.width()), v1 = v0 + float(e.rect.height());
        // Two triangles that share a diagonal: 6 vertices, 24 floats.
        const float quad[] = {x0, y0, u0, v0, x1, y0, u1, v0, x1, y1, u1, v1,
                              x0, y0, u0, v0, x1, y1, u1, v1, x0, y1, u0, v1};
        quads_.insert(quads_.end(), std::begin(quad), std::end(quad));
    }
    if (quads_.empty()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the atlas is premultiplied
    program_->bind();
    program_->setUniformValue("viewport", float(viewport.width()), float(viewport.height()));
    program_->setUniformValue("atlas", float(atlas_size_.width()), float(atlas_size_.height()));
    // Texture unit 0, the one made active just below.
    program_->setUniformValue("text", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads_.size() * sizeof(float)), quads_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(quads_.size() / 4));
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    program_->release();
    glDisable(GL_BLEND);
}
