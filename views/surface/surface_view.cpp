// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/surface/surface_view.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QPalette>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "history/waterfall_buffer.h"
#include "views/scales/level_range.h"
#include "views/paint/paint_scheduler.h"
#include "views/surface/surface_painter.h"
#include "views/surface/surface_window.h"

namespace {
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
    slices_ = new QTimer(this);
    slices_->setSingleShot(true);
    slices_->setTimerType(Qt::PreciseTimer);
    connect(slices_, &QTimer::timeout, this, &SurfaceView::next_slice);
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
    params_.amp_min = s.amp_min;
    params_.amp_max = s.amp_max;
    const int d = s.depth;
    const double lo = s.amp_min, hi = s.amp_max;
    grids_ = scene_grids(d, lo, hi);
    labels_ = tick_labels(d, s.freq_offset, lo, hi);
    for (auto& t : axis_titles(d, lo, hi, s.frequency_in_bins)) labels_.push_back(std::move(t));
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
    camera_ = OrbitCamera();
    frame_camera();
    request_frame();
}

void SurfaceView::set_height_fit(bool on, const WaterfallBuffer& h) {
    fit_on_ = on;
    follow_data(h);
    request_frame();
}

void SurfaceView::follow_data(const WaterfallBuffer& h) {
    const HeightFit fit =
        fit_on_ ? ::fit_height(finite_range(h), params_.amp_min, params_.amp_max) : HeightFit{};
    if (fit.scale == fit_.scale && fit.offset == fit_.offset) return;
    fit_ = fit;
    labels_ = fitted_labels(base_labels_, fit_);
    send_labels();
}

void SurfaceView::send_labels() {
    LabelAtlas atlas = LabelAtlas::build(labels_, tick_font_, label_font_, devicePixelRatioF());
    label_inks_.clear();
    for (const auto& e : atlas.entries) label_inks_.push_back(e.ink);
    state_.labels = std::move(atlas);
    state_.labels_changed = true;
}

std::vector<LabelLayout::Place> SurfaceView::place_labels() const {
    const size_t n = std::min(labels_.size(), label_inks_.size());
    const auto unit = [](QPointF v) {
        const double length = std::hypot(v.x(), v.y());
        return length > 1e-6 && std::isfinite(length) ? v / length : QPointF();
    };
    const auto shifted = [](ScenePoint p, const ScenePoint& d, double by) {
        return ScenePoint{p.x + d.x * by, p.y + d.y * by, p.z + d.z * by};
    };
    // Scene units by which a direction is measured on screen: small beside the box.
    constexpr double probe = 10;
    const QPointF centre = project(orbit_centre_);
    std::vector<LabelLayout::Text> texts(n);
    for (size_t i = 0; i < n; ++i) {
        const SceneText& label = labels_[i];
        LabelLayout::Text& t = texts[i];
        t.anchor = project(label.position);
        t.ink = label_inks_[i];
        t.outward = unit(project(shifted(label.position, label.outward, probe)) - t.anchor);
        // Seen head-on the outward direction has no length: away from the
        // middle of the box instead.
        if (t.outward.isNull()) t.outward = unit(t.anchor - centre);
        if (label.kind == SceneText::Kind::title) {
            t.role = LabelLayout::Role::title;
            continue;
        }
        // The ends of an axis are its first and last label of the kind.
        const auto same = [&](size_t j) { return j < n && labels_[j].kind == label.kind; };
        const bool first = i == 0 || !same(i - 1), last = !same(i + 1);
        t.role = first || last ? LabelLayout::Role::axis_end : LabelLayout::Role::tick;
        if (first == last) continue;
        size_t other = i;
        if (first)
            while (same(other + 1)) ++other;
        else
            while (other > 0 && same(other - 1)) --other;
        // Away from the other end, along the axis.
        const ScenePoint& a = labels_[other].position;
        const double dx = label.position.x - a.x, dy = label.position.y - a.y,
                     dz = label.position.z - a.z;
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (length > 0)
            t.along = unit(
                project(shifted(label.position, {dx / length, dy / length, dz / length}, probe)) -
                t.anchor);
    }
    return LabelLayout::place(texts, QRectF(0, 0, width(), height()));
}

void SurfaceView::keep_label_places(const SurfaceFrame& frame) {
    label_places_ = frame.label_places;
    labels_drawn_.clear();
    for (const auto& p : label_places_) labels_drawn_.push_back(p.shown);
}

QRectF SurfaceView::label_box(size_t i) const {
    if (i >= label_places_.size() || i >= label_inks_.size()) return {};
    return label_inks_[i].translated(label_places_[i].centre);
}

void SurfaceView::update_surface(const WaterfallBuffer& h) {
    if (fit_on_ && !h.empty()) follow_data(h);
    // An empty history is no history: nothing to read (and no temporary to
    // keep pointing at).
    state_.history = h.empty() ? nullptr : &h;
    if (!state_.history && painter_) painter_->drop_heights();
    // Rows come from the reception tick: frames are fitted between ticks so
    // that none is lost for drawing (PaintPacer).
    if (state_.history)
        frames_->request_after_row();
    else
        request_frame();
}

QImage SurfaceView::capture_frame() {
    SurfacePainter& p = painter();
    // A frame being drawn in slices is given up (see next_slice).
    const SurfaceFrame frame = make_frame();
    keep_label_places(frame);
    bool heights_ok = true;
    QImage image = p.capture(frame, state_, &heights_ok);
    if (!heights_ok) emit heights_refused();
    image.setDevicePixelRatio(devicePixelRatioF());
    return image;
}

int SurfaceView::max_texture_size() {
    return painter().max_texture_size();
}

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
    QElapsedTimer busy;
    busy.start();
    SurfacePainter& p = painter();
    const SurfaceFrame frame = make_frame();
    keep_label_places(frame);
    if (!p.start(frame, state_)) emit heights_refused();
    frame_slices_ = 0;
    // The rest between events (next_slice), so that a fine mesh, which
    // takes a software rasteriser hundreds of ms, never holds up the rows
    // or the mouse for longer than a slice.
    frame_drawn_ = draw_slice();
    frames_->paint_continues();
    slices_->start(0);
    frame_busy_ms_ = double(busy.nsecsElapsed()) / 1e6;
}

bool SurfaceView::draw_slice() {
    QElapsedTimer clock;
    clock.start();
    const bool done = painter_->advance(slice_cells_);
    ++frame_slices_;
    // The next slice sized to take about slice_ms at the dearest cost per
    // cell seen lately: cells out of view or hidden cost far less than cells
    // on screen, and a slice of cheap ones must not make the next one long.
    // A slice that ended the frame drew fewer cells than it was allowed.
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!done || ms > slice_ms) {
        ms_per_cell_ = std::max(ms / double(slice_cells_), 0.97 * ms_per_cell_);
        slice_cells_ = std::clamp(long(slice_ms / std::max(ms_per_cell_, 1e-9)), fewest_slice_cells,
                                  most_slice_cells);
    }
    return done;
}

void SurfaceView::next_slice() {
    QElapsedTimer busy;
    busy.start();
    // Given up (a capture drew in between), or the window is another size
    // now: the frame starts again.
    if (!painter_ || !painter_->in_frame() || !window_->isExposed() ||
        painter_->frame_size() != device_size()) {
        frames_->paint_finished(frame_busy_ms_);
        request_frame();
        return;
    }
    // The rasteriser's threads still on the last slice: look again soon.
    if (!painter_->rasterised()) {
        slices_->start(1);
    } else if (!frame_drawn_) {
        frame_drawn_ = draw_slice();
        slices_->start(0);
    } else {
        painter_->show();
        ++frames_shown_;
        last_frame_slices_ = frame_slices_;
        frames_->paint_finished(frame_busy_ms_ + double(busy.nsecsElapsed()) / 1e6);
        return;
    }
    frame_busy_ms_ += double(busy.nsecsElapsed()) / 1e6;
}

QSize SurfaceView::device_size() const {
    const double dpr = devicePixelRatioF();
    return {int(std::lround(width() * dpr)), int(std::lround(height() * dpr))};
}

QMatrix4x4 SurfaceView::scene_to_clip() const {
    const float aspect = height() > 0 ? float(width()) / float(height()) : 1.0f;
    return camera_.projection(aspect) * camera_.view();
}

QPointF SurfaceView::project(const ScenePoint& p) const {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const QVector4D clip = scene_to_clip() * QVector4D(float(p.x), float(p.y), float(p.z), 1.0f);
    if (!(clip.w() > 0) || !std::isfinite(clip.x()) || !std::isfinite(clip.y())) return {nan, nan};
    const double nx = clip.x() / clip.w(), ny = clip.y() / clip.w();
    return {(nx + 1) / 2 * width(), (1 - ny) / 2 * height()};
}

SurfaceFrame SurfaceView::make_frame() const {
    SurfaceFrame f;
    f.mvp = scene_to_clip();
    f.eye = camera_.eye();
    const double dpr = devicePixelRatioF();
    f.size = device_size();
    f.coefficients = coefficients_;
    f.has_scene = has_scene_;
    f.fit = fit_;
    f.device_pixel_ratio = dpr;
    f.label_places = place_labels();
    f.mesh = mesh_sampling();
    return f;
}

MeshSampling SurfaceView::mesh_sampling() const {
    const double dpr = devicePixelRatioF();
    return ::mesh_sampling(scene_to_clip(), QSizeF(width() * dpr, height() * dpr), state_.depth(),
                           state_.bins(), 10.0 * params_.amp_min, 10.0 * params_.amp_max);
}

QSize SurfaceView::mesh_size() const {
    const MeshSampling m = mesh_sampling();
    return {int(sample_positions(m.first_column, m.last_column, m.column_step).size()),
            int(sample_positions(m.first_row, m.last_row, m.row_step).size())};
}

void SurfaceView::mousePressEvent(QMouseEvent* e) {
    last_mouse_ = e->position().toPoint();
}

void SurfaceView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint now = e->position().toPoint();
    const QPoint d = now - last_mouse_;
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
    camera_.zoom(float(e->angleDelta().y()) / 120.0f);
    request_frame();
}
