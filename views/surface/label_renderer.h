// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QOpenGLExtraFunctions>
#include <QSize>
#include <memory>
#include <vector>

#include "views/surface/label_atlas.h"
#include "views/surface/label_layout.h"

class QOpenGLShaderProgram;

// Draws the scene's texts from a LabelAtlas: one textured quad per text,
// centred where LabelLayout placed it, whole pixels so text stays sharp.
// Every call needs the context current.
class LabelRenderer : protected QOpenGLExtraFunctions {
  public:
    LabelRenderer();
    ~LabelRenderer();

    bool initialize();
    void release();

    void set_atlas(const LabelAtlas& atlas);
    // viewport in device pixels; places in view pixels, one per atlas entry.
    void draw(QSize viewport, qreal device_pixel_ratio,
              const std::vector<LabelLayout::Place>& places);

  private:
    bool ready_ = false;
    std::unique_ptr<QOpenGLShaderProgram> program_;
    GLuint texture_ = 0, vao_ = 0, vbo_ = 0;
    QSize atlas_size_;
    std::vector<LabelAtlas::Entry> entries_;
    std::vector<float> quads_;
};
