/*
 * Runs a loop on its own thread that turns requests in the shared state into window frames and
 * captured images. Each round copies what it needs under the mutex in take_state(), then lets the
 * lock go for the uploads in prepare() and for the drawing, so the other thread can go on writing
 * meanwhile. A capture is served before a frame, and frames wait for the pacer. The context lives
 * inside run(), from set_up() to the release at the end.
 */
#include "views/surface_render_thread.h"

#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QWindow>
#include <cmath>

#include "views/paint_pacer.h"

SurfaceRenderThread::SurfaceRenderThread(SurfaceShared& shared, QWindow* window,
                                         QOffscreenSurface* offscreen, double frame_ms)
    : shared_(shared), window_(window), offscreen_(offscreen), frame_ms_(frame_ms) {}

SurfaceRenderThread::~SurfaceRenderThread() {
    {
        // Setting quit under the mutex means the loop cannot miss it between its check and its
        // wait. The lock must be gone before wait(): the thread needs the mutex to leave its loop,
        // and joining while holding it would never end.
        QMutexLocker lock(&shared_.mutex);
        shared_.quit = true;
        shared_.changed.wakeAll();
    }
    wait();
}

bool SurfaceRenderThread::set_up(QOpenGLContext& context) {
    context.setFormat(offscreen_->requestedFormat());
    if (!context.create() || !context.makeCurrent(offscreen_)) return false;
    if (!surface_.initialize() || !labels_.initialize()) return false;
    int max_texture = 0;
    context.functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    QMutexLocker lock(&shared_.mutex);
    shared_.max_texture_size = max_texture;
    return true;
}

void SurfaceRenderThread::run() {
    // Made here and not in the constructor, because a QOpenGLContext can be made current only in
    // the thread it belongs to.
    QOpenGLContext context;
    const bool ok = set_up(context);
    {
        QMutexLocker lock(&shared_.mutex);
        // Set after a failed set-up too, so that a thread waiting on answered is not left there.
        shared_.started = true;
        shared_.answered.wakeAll();
    }
    QElapsedTimer clock;
    clock.start();
    const auto now = [&] { return double(clock.nsecsElapsed()) / 1e6; };
    PaintPacer pacer(frame_ms_);

    QMutexLocker lock(&shared_.mutex);
    while (!shared_.quit) {
        if (shared_.capture_wanted) {
            shared_.capture_wanted = false;
            take_state();
            lock.unlock();
            // Without a working context the answer is a null image, but it is still an answer:
            // captured_ready is set either way.
            QImage image = ok ? capture(context) : QImage();
            lock.relock();
            shared_.captured = std::move(image);
            shared_.captured_ready = true;
            shared_.answered.wakeAll();
            continue;
        }
        // While the window is not exposed, the request stays set and the thread sleeps below until
        // changed is signalled.
        if (shared_.frame_wanted && shared_.exposed && ok) {
            const double t = now(), due = pacer.due(t);
            if (t < due) {
                // Rounded up to whole milliseconds: 3.2 ms left waits 4, and 0.2 waits 1 where
                // rounding down would spin with waits of 0. The wait lets go of the mutex, so the
                // loop starts over to see a quit or capture that came meanwhile.
                shared_.changed.wait(&shared_.mutex, QDeadlineTimer(qint64(std::ceil(due - t))));
                continue;
            }
            // Cleared before the lock is let go: requests up to here merge into this frame, and
            // one made during the drawing brings another.
            shared_.frame_wanted = false;
            pacer.begin(t);
            take_state();
            lock.unlock();
            if (context.makeCurrent(window_)) {
                prepare();
                draw(frame_.size);
                context.swapBuffers(window_);
            }
            lock.relock();
            pacer.end(now());
            ++shared_.frames_shown;
            shared_.answered.wakeAll();
            continue;
        }
        shared_.changed.wait(&shared_.mutex);
    }
    lock.unlock();
    // The GL objects have to go while the context still exists, and it ends with this function.
    if (ok && context.makeCurrent(offscreen_)) {
        surface_.release();
        labels_.release();
        context.doneCurrent();
    }
}

// The changed flags of this object are only raised here and are lowered in prepare(). If the
// context cannot be made current in between, the changes wait for the next round.
void SurfaceRenderThread::take_state() {
    SurfaceShared& s = shared_;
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
    // The bins are compared as well as the positions, because they set the scale of y (512 /
    // bins): equal columns can still mean a different mesh.
    if (rows != mesh_rows_ || columns != mesh_columns_ || bins != mesh_bins_) {
        mesh_rows_ = std::move(rows);
        mesh_columns_ = std::move(columns);
        mesh_bins_ = bins;
        mesh_changed_ = true;
    }
    pool_.set_mesh(mesh_rows_, mesh_columns_);
    // Only the rows that changed are pooled here; the rest of the work on
    // the heights happens after the lock is let go.
    pool_.take(s.ring);
}

void SurfaceRenderThread::prepare() {
    // The mesh goes first, since set_mesh() drops the heights and sets the vertex count that
    // set_heights() checks against.
    if (mesh_changed_) {
        surface_.set_mesh(mesh_rows_, mesh_columns_, mesh_bins_);
        mesh_changed_ = false;
    }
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

void SurfaceRenderThread::draw(QSize size) {
    // Relies on the caller having made a context current, with the target, window or framebuffer
    // object, bound.
    auto* f = QOpenGLContext::currentContext()->functions();
    f->glViewport(0, 0, size.width(), size.height());
    f->glClearColor(1, 1, 1, 1);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!frame_.has_scene) return;
    surface_.draw(frame_.mvp, frame_.coefficients, frame_.fit);
    labels_.draw(frame_.mvp, size, frame_.labels_shown);
}

QImage SurfaceRenderThread::capture(QOpenGLContext& context) {
    const QSize size = frame_.size.expandedTo(QSize(1, 1));
    if (!context.makeCurrent(offscreen_)) return {};
    prepare();
    QOpenGLFramebufferObject fbo(size, QOpenGLFramebufferObject::CombinedDepthStencil);
    fbo.bind();
    draw(size);
    QImage image = fbo.toImage();
    fbo.release();
    return image;
}
