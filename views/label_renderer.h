#pragma once

#include <QMatrix4x4>
#include <QOpenGLExtraFunctions>
#include <QSize>
#include <memory>
#include <vector>

#include "views/label_atlas.h"

class QOpenGLShaderProgram;

// Draws the scene's texts from a LabelAtlas: one textured quad per text,
// centred where its anchor lands on screen, whole pixels so text stays sharp.
// Every call needs the context current.
class LabelRenderer : protected QOpenGLExtraFunctions {
  public:
    LabelRenderer();
    ~LabelRenderer();

    bool initialize();
    void release();

    void set_atlas(const LabelAtlas& atlas);
    // viewport in device pixels; shown picks the atlas entries drawn (all
    // when empty).
    void draw(const QMatrix4x4& mvp, QSize viewport, const std::vector<bool>& shown = {});

  private:
    bool ready_ = false;
    std::unique_ptr<QOpenGLShaderProgram> program_;
    GLuint texture_ = 0, vao_ = 0, vbo_ = 0;
    QSize atlas_size_;
    std::vector<LabelAtlas::Entry> entries_;
    std::vector<float> quads_;
};
