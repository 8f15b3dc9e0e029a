/*
 * Draws a surface, its lines and its labels through one OpenGL context, either into a window or
 * into an offscreen image. Both paths first copy the caller's state, then upload to GL, then draw.
 * The copying needs no context, so it runs even when none can be made current. A change flag
 * cleared in the caller's state lives on in the painter until the upload, so a skipped frame loses
 * no change.
 */
#include "views/surface_painter.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QWindow>

SurfacePainter::SurfacePainter(QWindow* window, QOffscreenSurface* offscreen)
    : window_(window), offscreen_(offscreen), context_(std::make_unique<QOpenGLContext>()) {
    context_->setFormat(offscreen_->requestedFormat());
    // Set-up runs on the offscreen surface, so it does not depend on the window. An early return
    // leaves ok_ false, and paint() and capture() then draw nothing.
    if (!context_->create() || !context_->makeCurrent(offscreen_)) return;
    if (!surface_.initialize() || !labels_.initialize()) return;
    context_->functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size_);
    ok_ = true;
}

SurfacePainter::~SurfacePainter() {
    // GL objects can be freed only while their context is current, so this comes before context_
    // is destroyed.
    if (ok_ && context_->makeCurrent(offscreen_)) {
        surface_.release();
        labels_.release();
        context_->doneCurrent();
    }
}

void SurfacePainter::paint(SurfaceState& state) {
    take_state(state);
    if (!ok_ || !context_->makeCurrent(window_)) return;
    prepare();
    draw(frame_.size);
    context_->swapBuffers(window_);
}

QImage SurfacePainter::capture(SurfaceState& state) {
    take_state(state);
    // A framebuffer needs at least one pixel each way: a 0 x 300 frame is captured as 1 x 300.
    const QSize size = frame_.size.expandedTo(QSize(1, 1));
    if (!ok_ || !context_->makeCurrent(offscreen_)) return {};
    prepare();
    QOpenGLFramebufferObject fbo(size, QOpenGLFramebufferObject::CombinedDepthStencil);
    fbo.bind();
    draw(size);
    QImage image = fbo.toImage();
    fbo.release();
    return image;
}

void SurfacePainter::take_state(SurfaceState& s) {
    frame_ = s.frame;
    if (s.lines_changed) {
        lines_ = s.lines;
        lines_changed_ = true;
        s.lines_changed = false;
    }
    if (s.labels_changed) {
        atlas_ = s.labels;
        atlas_changed_ = true;
        s.labels_changed = false;
    }
    const int depth = s.ring.depth(), bins = s.ring.bins();
    auto rows = sample_positions(depth, frame_.row_step);
    auto columns = sample_positions(bins, frame_.column_step);
    // The bin count is compared too, because set_mesh() takes it along with the positions.
    if (rows != mesh_rows_ || columns != mesh_columns_ || bins != mesh_bins_) {
        mesh_rows_ = std::move(rows);
        mesh_columns_ = std::move(columns);
        mesh_bins_ = bins;
        mesh_changed_ = true;
    }
    pool_.set_mesh(mesh_rows_, mesh_columns_);
    // Only the rows that changed since the last frame are pooled.
    pool_.take(s.ring);
}

void SurfacePainter::prepare() {
    if (mesh_changed_) {
        surface_.set_mesh(mesh_rows_, mesh_columns_, mesh_bins_);
        mesh_changed_ = false;
    }
    // Heights have no change flag here: they are handed over every frame, after any new mesh.
    surface_.set_heights(pool_.heights(), pool_.has_holes());
    if (lines_changed_) {
        surface_.set_lines(lines_);
        lines_changed_ = false;
    }
    if (atlas_changed_) {
        labels_.set_atlas(atlas_);
        atlas_changed_ = false;
    }
}

void SurfacePainter::draw(QSize size) {
    auto* f = context_->functions();
    f->glViewport(0, 0, size.width(), size.height());
    f->glClearColor(1, 1, 1, 1);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Without a scene, the white clear is the whole frame.
    if (!frame_.has_scene) return;
    surface_.draw(frame_.mvp, frame_.coefficients, frame_.fit);
    labels_.draw(frame_.mvp, size, frame_.labels_shown);
}
