// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/surface/surface_painter.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QWindow>
#include <new>

#include "history/waterfall_buffer.h"
#include "views/surface/rasteriser_priority.h"

// Runs one GL context over two targets: the window, for frames drawn in slices, and the offscreen
// surface, for set-up, captures and clean-up. A sliced frame goes through start(), advance() until
// it returns true, and show(), with rasterised() polled in between; in_frame_ and the fence carry
// its progress. Both start() and capture() pass through prepare(), which brings mesh, heights,
// lines and labels up to date before drawing. If set-up stops early, ok_ stays false: no frame
// starts and captures come back null.
SurfacePainter::SurfacePainter(QWindow* window, QOffscreenSurface* offscreen)
    : window_(window), offscreen_(offscreen), context_(std::make_unique<QOpenGLContext>()) {
    context_->setFormat(offscreen_->requestedFormat());
    if (!context_->create() || !context_->makeCurrent(offscreen_)) return;
    if (!surface_.initialize() || !labels_.initialize()) return;
    context_->functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size_);
    gl_ = context_->extraFunctions();
    lower_rasteriser_priority();
    ok_ = true;
}

SurfacePainter::~SurfacePainter() {
    // GL objects can be deleted only while their context is current, so they go here, before the
    // members are destroyed.
    if (ok_ && context_->makeCurrent(offscreen_)) {
        drop_fence();
        surface_.release();
        labels_.release();
        context_->doneCurrent();
    }
}

bool SurfacePainter::start(const SurfaceFrame& frame, SurfaceState& state) {
    in_frame_ = false;
    // True here says only that no memory ran out. in_frame_ stays false, so advance() reports the
    // frame done and show() swaps nothing.
    if (!ok_ || !context_->makeCurrent(window_)) return true;
    drop_fence();
    const bool heights_ok = prepare(frame, state);
    // Kept as a copy, so that every slice uses the same camera and height fit.
    frame_ = frame;
    auto* f = context_->functions();
    f->glViewport(0, 0, frame.size.width(), frame.size.height());
    f->glClearColor(1, 1, 1, 1);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Must follow prepare(): the pieces are chosen from the mesh positions and the span of levels
    // set there.
    if (frame.has_scene) surface_.begin_surface(frame.mvp, frame.eye, frame.fit);
    in_frame_ = true;
    return heights_ok;
}

bool SurfacePainter::advance(long cells) {
    if (!in_frame_) return true;
    if (!context_->makeCurrent(window_)) {
        in_frame_ = false;
        return true;
    }
    const SurfaceFrame& frame = frame_;
    bool done = true;
    if (frame.has_scene) {
        // Lines and labels wait for the last cell, because the lines are tested against the depth
        // of the whole surface.
        done = surface_.draw_surface(frame.mvp, frame.coefficients, frame.fit, cells);
        if (done) {
            surface_.draw_lines(frame.mvp);
            labels_.draw(frame.size, frame.device_pixel_ratio, frame.label_places);
        }
    }
    // To the rasteriser's threads now, with a fence to tell when they are
    // through: the next slice, or the swap, waits for that without holding
    // the thread (a draw made while they are busy waits for them inside the
    // driver).
    drop_fence();
    fence_ = gl_->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    return done;
}

bool SurfacePainter::rasterised() {
    if (!fence_) return true;
    if (!context_->makeCurrent(window_)) return true;
    // A timeout of zero only polls. Any other result, a failed wait included, counts as through,
    // so the frame cannot stall on its fence.
    if (gl_->glClientWaitSync(fence_, 0, 0) == GL_TIMEOUT_EXPIRED) return false;
    drop_fence();
    return true;
}

void SurfacePainter::drop_fence() {
    // Fences are made only in advance(), within a frame that needed ok_, so gl_ is set whenever
    // there is one to delete.
    if (fence_) gl_->glDeleteSync(fence_);
    fence_ = nullptr;
}

void SurfacePainter::show() {
    if (!in_frame_) return;
    in_frame_ = false;
    if (context_->makeCurrent(window_)) {
        drop_fence();
        context_->swapBuffers(window_);
    }
}

QImage SurfacePainter::capture(const SurfaceFrame& frame, SurfaceState& state, bool* heights_ok) {
    if (heights_ok) *heights_ok = true;
    // The heights may change under it: a frame in slices starts again.
    in_frame_ = false;
    drop_fence();
    if (!ok_ || !context_->makeCurrent(offscreen_)) return {};
    const bool ok = prepare(frame, state);
    if (heights_ok) *heights_ok = ok;
    // A framebuffer needs at least one pixel each way: 800 x 0 becomes 800 x 1.
    const QSize size = frame.size.expandedTo(QSize(1, 1));
    QOpenGLFramebufferObject fbo(size, QOpenGLFramebufferObject::CombinedDepthStencil);
    fbo.bind();
    draw(frame, size);
    QImage image = fbo.toImage();
    fbo.release();
    return image;
}

bool SurfacePainter::prepare(const SurfaceFrame& frame, SurfaceState& state) {
    if (state.lines_changed) {
        surface_.set_lines(state.lines);
        state.lines_changed = false;
    }
    if (state.labels_changed) {
        labels_.set_atlas(state.labels);
        state.labels_changed = false;
    }
    const WaterfallBuffer* h = state.history;
    const int depth = state.depth(), bins = state.bins();
    // The members start at -1, so even a first frame without a history (0 and 0) makes the mesh.
    // The bins count too, as they scale the columns' positions.
    if (depth != mesh_depth_ || bins != mesh_bins_ || !(frame.mesh == mesh_)) {
        const MeshSampling& m = frame.mesh;
        const auto rows = sample_positions(m.first_row, m.last_row, m.row_step);
        const auto columns = sample_positions(m.first_column, m.last_column, m.column_step);
        pool_.set_mesh(rows, columns);
        surface_.set_mesh(rows, columns, bins);
        mesh_depth_ = depth;
        mesh_bins_ = bins;
        mesh_ = m;
        // The renderer's new height buffer has no contents yet, so the heights must go up even if
        // the pool reports no change.
        heights_uploaded_ = false;
    }
    bool ok = true;
    if (!h) {
        pool_.clear();
    } else {
        try {
            pool_.take(*h);
        } catch (const std::bad_alloc&) {
            ok = false;  // the pool is empty: no surface in this frame
        }
    }
    // Heights go to the renderer only when they changed: a frame that only
    // turns the camera uploads nothing.
    if (!heights_uploaded_ || pool_.changed()) {
        surface_.set_heights(pool_.heights(), pool_.has_holes());
        heights_uploaded_ = true;
    }
    return ok;
}

// Draws everything in one go into the framebuffer the caller has bound, cleared as in start().
void SurfacePainter::draw(const SurfaceFrame& frame, QSize size) {
    auto* f = context_->functions();
    f->glViewport(0, 0, size.width(), size.height());
    f->glClearColor(1, 1, 1, 1);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!frame.has_scene) return;
    surface_.draw(frame.mvp, frame.eye, frame.coefficients, frame.fit);
    labels_.draw(size, frame.device_pixel_ratio, frame.label_places);
}
