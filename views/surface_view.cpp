/*
 * Holds a 3D scene on the widget's side and hands it to a painter as a frame description plus the
 * data in state_. Scene calls fill state_ and raise its change flags, and the scheduler is asked
 * for a frame; it calls paint_frame(), which builds a SurfaceFrame from the current camera, size
 * and fit. The painter and its offscreen surface are made on first use, so a scene can be built
 * before either exists. Mouse and wheel input moves the camera and asks for a frame, leaving
 * state_ alone.
 */
#include "views/surface_view.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QPalette>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "history/waterfall_buffer.h"
#include "views/label_overlap.h"
#include "views/level_range.h"
#include "views/paint_scheduler.h"
#include "views/surface_painter.h"
#include "views/surface_window.h"

namespace {
// The window and the offscreen surface share this format because one painter is given both.
// Version 3.3 core matches shaders that start with #version 330 core.
QSurfaceFormat surface_format() {
    QSurfaceFormat f;
    f.setVersion(3, 3);
    f.setProfile(QSurfaceFormat::CoreProfile);
    f.setDepthBufferSize(24);
    return f;
}
}  // namespace

SurfaceView::SurfaceView(QWidget* parent)
    : QWidget(parent),
      tick_font_(QStringLiteral("Roman times"), 10),
      label_font_(QStringLiteral("Ariel"), 10, QFont::Bold),
      coefficients_(::colour_coefficients(0, 25)) {
    window_ = new SurfaceWindow(this);
    window_->setFormat(surface_format());
    window_->exposure_changed = [this](bool exposed) { exposure_changed(exposed); };
    window_->resized = [this] { request_frame(); };
    frames_ = new PaintScheduler([this] { paint_frame(); }, this);
    // The container takes ownership of the window, so deleting it in the destructor deletes the
    // window too.
    container_ = QWidget::createWindowContainer(window_, this);
    container_->setGeometry(rect());
    // White until the first frame arrives.
    setAutoFillBackground(true);
    setPalette(QPalette(Qt::white));
}

SurfaceView::~SurfaceView() {
    // The painter first: its context draws into the window and the offscreen
    // surface; then the window, whose callbacks reach into this object.
    painter_.reset();
    window_->exposure_changed = nullptr;
    window_->resized = nullptr;
    delete container_;
}

SurfacePainter& SurfaceView::painter() {
    if (!painter_) {
        // The painter is given a plain pointer to the offscreen surface, which therefore has to
        // exist first and outlive it.
        offscreen_ = std::make_unique<QOffscreenSurface>();
        offscreen_->setFormat(surface_format());
        offscreen_->create();
        painter_ = std::make_unique<SurfacePainter>(window_, offscreen_.get());
    }
    return *painter_;
}

void SurfaceView::exposure_changed(bool exposed) {
    if (exposed) request_frame();
}

void SurfaceView::resizeEvent(QResizeEvent*) {
    container_->setGeometry(rect());
    request_frame();
}

void SurfaceView::set_colour_coefficients(double amp_min, double amp_max) {
    coefficients_ = ::colour_coefficients(amp_min, amp_max);
    request_frame();
}

void SurfaceView::clear_scene() {
    has_scene_ = false;
    labels_.clear();
    grids_ = {};
    base_labels_.clear();
    update_surface(WaterfallBuffer());
    state_.lines.clear();
    state_.lines_changed = true;
    state_.labels = {};
    state_.labels_changed = true;
}

void SurfaceView::build_scene(const ViewerParameters& p, const WaterfallBuffer& h) {
    params_ = p;
    // Infinite limits are placed with finite stand-ins (see scene_limits).
    const SceneLimits s =
        scene_limits(p.waterfall_depth, p.waterfall_fbins, p.freq_offset, p.amp_min, p.amp_max);
    // Overwrites the copied limits, since follow_data() and make_frame() calculate with them later
    // and need the finite ones.
    params_.amp_min = s.amp_min;
    params_.amp_max = s.amp_max;
    const int d = s.depth;
    const double lo = s.amp_min, hi = s.amp_max;
    grids_ = scene_grids(d, lo, hi);
    labels_ = tick_labels(d, s.freq_offset, lo, hi);
    for (auto& t : axis_titles(d, lo, hi, s.frequency_in_bins)) labels_.push_back(std::move(t));
    // follow_data() derives the fitted labels from this copy, so it has to be stored before that
    // call and hold the unfitted texts.
    base_labels_ = labels_;
    fit_ = HeightFit{};  // the labels are the new scene's own until the fit is taken again
    follow_data(h);

    orbit_centre_ = camera_centre(d, lo, hi);
    scene_bounds(d, lo, hi, box_low_, box_high_);
    frame_camera();

    std::vector<SceneSegment> lines;
    for (const GridSpec* g : {&grids_.xgrid, &grids_.ygrid, &grids_.zgrid})
        for (const auto& s : grid_segments(*g)) lines.push_back(s);
    state_.lines = std::move(lines);
    state_.lines_changed = true;
    // follow_data() returns early, sending nothing, when the fit is still the identity, so the
    // labels are sent here in either case.
    send_labels();
    has_scene_ = true;
    update_surface(h);
}

void SurfaceView::frame_camera() {
    const auto v = [](const ScenePoint& p) {
        return QVector3D(float(p.x), float(p.y), float(p.z));
    };
    camera_.set_centre(v(orbit_centre_));
    camera_.frame_box(v(box_low_), v(box_high_));
}

void SurfaceView::reset_view() {
    // A new camera drops the user's orbit, pan and zoom; frame_camera() then aims it at the box
    // kept from the last build_scene().
    camera_ = OrbitCamera();
    frame_camera();
    request_frame();
}

void SurfaceView::set_height_fit(bool on, const WaterfallBuffer& h) {
    fit_on_ = on;
    follow_data(h);
    request_frame();
}

// Takes the fit from the history's finite range, or the identity while fitting is off. An
// unchanged fit returns before the label atlas is rebuilt, which would otherwise happen on every
// update.
void SurfaceView::follow_data(const WaterfallBuffer& h) {
    const HeightFit fit =
        fit_on_ ? ::fit_height(finite_range(h), params_.amp_min, params_.amp_max) : HeightFit{};
    if (fit.scale == fit_.scale && fit.offset == fit_.offset) return;
    fit_ = fit;
    labels_ = fitted_labels(base_labels_, fit_);
    send_labels();
}

// Measures each text in widget units for visible_labels() and builds the atlas at the device pixel
// ratio. Sizes and labels are paired by index, so new label texts need this call.
void SurfaceView::send_labels() {
    label_sizes_.clear();
    for (const SceneText& t : labels_) {
        const QFontMetricsF fm(t.kind == SceneText::Kind::title ? label_font_ : tick_font_);
        label_sizes_.emplace_back(fm.horizontalAdvance(t.text), fm.height());
    }
    LabelAtlas atlas = LabelAtlas::build(labels_, tick_font_, label_font_, devicePixelRatioF());
    state_.labels = std::move(atlas);
    state_.labels_changed = true;
}

std::vector<bool> SurfaceView::visible_labels() const {
    // Each text centred on its projected point; a tick label that would cover
    // an earlier one (a flat box seen from the side piles them up) is left
    // out. Titles always stay.
    const size_t n = std::min(labels_.size(), label_sizes_.size());
    std::vector<QRectF> ticks(n);
    std::vector<bool> titles(n), placed(n);
    for (size_t i = 0; i < n; ++i) {
        const QPointF at = project(labels_[i].position);
        placed[i] = std::isfinite(at.x()) && std::isfinite(at.y());
        titles[i] = labels_[i].kind == SceneText::Kind::title;
        // An empty box meets nothing.
        if (placed[i] && !titles[i])
            ticks[i] = QRectF(at - QPointF(label_sizes_[i].width(), label_sizes_[i].height()) / 2,
                              label_sizes_[i]);
    }
    std::vector<bool> kept = labels_kept(ticks, titles);
    // Drops texts without a finite screen position, titles among them.
    for (size_t i = 0; i < n; ++i) kept[i] = kept[i] && placed[i];
    return kept;
}

// Keeps the address of a non-empty h rather than a copy, so the buffer has to stay alive until
// another call replaces it. The fit is taken first, as new rows may have changed the range.
void SurfaceView::update_surface(const WaterfallBuffer& h) {
    if (fit_on_ && !h.empty()) follow_data(h);
    // An empty history is no history: nothing to read (and no temporary to
    // keep pointing at).
    state_.history = h.empty() ? nullptr : &h;
    // Calling painter() here instead would create one merely to empty it.
    if (!state_.history && painter_) painter_->drop_heights();
    request_frame();
}

// Goes straight to the painter, without the scheduler or the exposure check in paint_frame(), and
// does not count in frames_shown_.
QImage SurfaceView::capture_frame() {
    SurfacePainter& p = painter();
    const SurfaceFrame frame = make_frame();
    labels_drawn_ = frame.labels_shown;
    bool heights_ok = true;
    QImage image = p.capture(frame, state_, &heights_ok);
    if (!heights_ok) emit heights_refused();
    image.setDevicePixelRatio(devicePixelRatioF());
    return image;
}

int SurfaceView::max_texture_size() {
    return painter().max_texture_size();
}

// With count = 4 this returns true once the fifth frame is painted, or at once if it already was.
// Events are processed while waiting, so other handlers of the program can run before it returns.
bool SurfaceView::wait_for_frames_beyond(std::uint64_t count, int timeout_ms) {
    QDeadlineTimer deadline(timeout_ms);
    // Sleeps between events (the pacing timer wakes it), so that waiting
    // costs no CPU; the single shot wakes it at the deadline.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timeout_ms);
    while (frames_shown_ <= count) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void SurfaceView::request_frame() {
    frames_->request();
}

void SurfaceView::paint_frame() {
    // A hidden window takes no frames; showing it asks for one.
    if (!window_->isExposed()) return;
    SurfacePainter& p = painter();
    const SurfaceFrame frame = make_frame();
    labels_drawn_ = frame.labels_shown;
    if (!p.paint(frame, state_)) emit heights_refused();
    // Counted even when the heights were refused, so wait_for_frames_beyond() still gets its
    // frame.
    ++frames_shown_;
}

QMatrix4x4 SurfaceView::scene_to_clip() const {
    const float aspect = height() > 0 ? float(width()) / float(height()) : 1.0f;
    return camera_.projection(aspect) * camera_.view();
}

QPointF SurfaceView::project(const ScenePoint& p) const {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const QVector4D clip = scene_to_clip() * QVector4D(float(p.x), float(p.y), float(p.z), 1.0f);
    // Written as !(w > 0) so that a NaN is rejected along with zero and negative values.
    if (!(clip.w() > 0) || !std::isfinite(clip.x()) || !std::isfinite(clip.y())) return {nan, nan};
    // Maps -1 ... 1 to the widget, with y flipped because widget y grows downwards: at 800 x 600,
    // nx = ny = 0.5 lands at (600, 150).
    const double nx = clip.x() / clip.w(), ny = clip.y() / clip.w();
    return {(nx + 1) / 2 * width(), (1 - ny) / 2 * height()};
}

double SurfaceView::screen_length(const ScenePoint& a, const ScenePoint& b) const {
    const QPointF pa = project(a), pb = project(b);
    return std::hypot(pb.x() - pa.x(), pb.y() - pa.y());  // NaN when behind the camera
}

SurfaceFrame SurfaceView::make_frame() const {
    SurfaceFrame f;
    f.mvp = scene_to_clip();
    const double dpr = devicePixelRatioF();
    f.size = QSize(int(std::lround(width() * dpr)), int(std::lround(height() * dpr)));
    f.coefficients = coefficients_;
    f.has_scene = has_scene_;
    f.fit = fit_;
    f.labels_shown = visible_labels();
    const int depth = state_.depth(), bins = state_.bins();
    // About one sample per three pixels along the surface's edges on screen
    // (and no more than the widget holds): each vertex takes the largest
    // value of the cells it stands for, so nothing narrow is lost, while a
    // denser mesh would cost a software rasteriser far more than it shows.
    constexpr double pixels_per_sample = 3;
    // A 900 x 600 widget at ratio 1 gives 300; the lower limit of 1 covers a tiny or empty widget.
    const int widget_samples =
        std::max(1, int(std::max(width(), height()) * dpr / pixels_per_sample));
    double rows_px = 0, columns_px = 0;
    // Perspective makes an edge's length depend on where it lies, so each direction is measured at
    // both amplitude limits and on both sides of the box, and the longest counts.
    for (double z : {10.0 * params_.amp_min, 10.0 * params_.amp_max})
        for (double far : {0.0, 1.0}) {
            rows_px =
                std::max(rows_px, screen_length({0, 512 * far, z}, {double(depth), 512 * far, z}));
            columns_px =
                std::max(columns_px, screen_length({depth * far, 0, z}, {depth * far, 512, z}));
        }
    const auto limit = [&](double px) {
        if (!std::isfinite(px)) return widget_samples;
        // At ratio 1, 600 px ask for 200 samples, while 30 px ask for 10 and are raised to 16. The
        // lower bound is capped by widget_samples because std::clamp needs low <= high.
        return std::clamp(int(px * dpr / pixels_per_sample), std::min(16, widget_samples),
                          widget_samples);
    };
    f.row_step = sample_step(depth, limit(rows_px));
    f.column_step = sample_step(bins, limit(columns_px));
    return f;
}

// Worked out from the present camera and widget size, not remembered from a paint; width counts
// columns, height rows.
QSize SurfaceView::mesh_size() const {
    const SurfaceFrame f = make_frame();
    return {int(sample_positions(state_.bins(), f.column_step).size()),
            int(sample_positions(state_.depth(), f.row_step).size())};
}

void SurfaceView::mousePressEvent(QMouseEvent* e) {
    last_mouse_ = e->position().toPoint();
}

void SurfaceView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint now = e->position().toPoint();
    const QPoint d = now - last_mouse_;
    // Stored before the buttons are checked, so moves that are not handled do not add up to a jump
    // later.
    last_mouse_ = now;
    const bool modified = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    if (e->buttons() & Qt::MiddleButton || (e->buttons() & Qt::LeftButton && modified))
        camera_.pan(float(d.x()), float(d.y()), height());
    else if (e->buttons() & Qt::LeftButton)
        camera_.orbit(float(d.x()), float(d.y()));
    else
        return;
    request_frame();
}

void SurfaceView::wheelEvent(QWheelEvent* e) {
    // An ordinary wheel notch reports 120, so this passes 1 per notch and fractions from finer
    // devices.
    camera_.zoom(float(e->angleDelta().y()) / 120.0f);
    request_frame();
}
