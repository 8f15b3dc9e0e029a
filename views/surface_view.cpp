#include "views/surface_view.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "history/waterfall_buffer.h"
#include "views/label_overlap.h"
#include "views/level_range.h"

SurfaceView::SurfaceView(QWidget* parent)
    : QOpenGLWidget(parent),
      tick_font_(QStringLiteral("Roman times"), 10),
      label_font_(QStringLiteral("Ariel"), 10, QFont::Bold),
      coefficients_(::colour_coefficients(0, 25)) {
    QSurfaceFormat f = format();
    f.setVersion(3, 3);
    f.setProfile(QSurfaceFormat::CoreProfile);
    f.setDepthBufferSize(24);
    setFormat(f);
}

SurfaceView::~SurfaceView() {
    release_gl();
}

void SurfaceView::set_colour_coefficients(double amp_min, double amp_max) {
    coefficients_ = ::colour_coefficients(amp_min, amp_max);
    update();
}

void SurfaceView::clear_scene() {
    has_scene_ = false;
    labels_.clear();
    grids_ = {};
    ring_.clear();
    lines_dirty_ = true;
    update();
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
    follow_data(h);

    orbit_centre_ = camera_centre(d, lo, hi);
    scene_bounds(d, lo, hi, box_low_, box_high_);
    frame_camera();

    has_scene_ = true;
    lines_dirty_ = true;
    update();
    // Last: when the heights cannot be copied (std::bad_alloc), grids and labels still show.
    ring_.sync(h);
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
    update();
}

void SurfaceView::set_height_fit(bool on, const WaterfallBuffer& h) {
    fit_on_ = on;
    follow_data(h);
    update();
}

void SurfaceView::follow_data(const WaterfallBuffer& h) {
    const HeightFit fit =
        fit_on_ ? ::fit_height(finite_range(h), params_.amp_min, params_.amp_max) : HeightFit{};
    if (fit.scale == fit_.scale && fit.offset == fit_.offset &&
        labels_.size() == base_labels_.size())
        return;
    fit_ = fit;
    labels_ = fitted_labels(base_labels_, fit_);
}

void SurfaceView::update_surface(const WaterfallBuffer& h) {
    if (fit_on_ && !h.empty()) follow_data(h);
    update();
    ring_.sync(h);
    // No history (the 2D page is shown): the driver's copy goes at once, not at the next paint.
    if (ring_.empty() && renderer_.ready()) {
        makeCurrent();
        renderer_.upload(ring_);
        doneCurrent();
    }
}

QImage SurfaceView::capture_frame() {
    return grabFramebuffer();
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

void SurfaceView::initializeGL() {
    renderer_.initialize();
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &SurfaceView::release_gl,
            Qt::DirectConnection);
    // A new context holds nothing yet.
    ring_.mark_all_dirty();
    lines_dirty_ = true;
    mesh_depth_ = mesh_bins_ = 0;
}

void SurfaceView::release_gl() {
    if (!renderer_.ready()) return;
    makeCurrent();
    renderer_.release();
    doneCurrent();
}

double SurfaceView::screen_length(const ScenePoint& a, const ScenePoint& b) const {
    const QPointF pa = project(a), pb = project(b);
    return std::hypot(pb.x() - pa.x(), pb.y() - pa.y());  // NaN when behind the camera
}

void SurfaceView::refresh_mesh() {
    // No more samples along each axis than the surface's edges cover pixels
    // on screen (at most the widget's size): a denser mesh would only cost
    // time without showing more.
    const double dpr = devicePixelRatioF();
    const int widget_px = int(std::max(width(), height()) * dpr);
    const int d = ring_.depth(), n = ring_.bins();
    double rows_px = 0, columns_px = 0;
    for (double z : {10.0 * params_.amp_min, 10.0 * params_.amp_max})
        for (double far : {0.0, 1.0}) {
            rows_px =
                std::max(rows_px, screen_length({0, 512 * far, z}, {double(d), 512 * far, z}));
            columns_px = std::max(columns_px, screen_length({d * far, 0, z}, {d * far, 512, z}));
        }
    const auto limit = [&](double px) {
        if (!std::isfinite(px)) return widget_px;
        return std::clamp(int(px * dpr), std::min(16, widget_px), widget_px);
    };
    const int row_step = sample_step(d, limit(rows_px));
    const int column_step = sample_step(n, limit(columns_px));
    if (d == mesh_depth_ && n == mesh_bins_ && row_step == mesh_row_step_ &&
        column_step == mesh_column_step_)
        return;
    const auto rows = sample_positions(d, row_step);
    const auto columns = sample_positions(n, column_step);
    renderer_.set_mesh(rows, columns, column_step);
    mesh_depth_ = d;
    mesh_bins_ = n;
    mesh_row_step_ = row_step;
    mesh_column_step_ = column_step;
    mesh_rows_ = int(rows.size());
    mesh_columns_ = int(columns.size());
}

void SurfaceView::paintGL() {
    auto* f = context()->functions();
    f->glClearColor(1, 1, 1, 1);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!has_scene_ || !renderer_.ready()) return;

    renderer_.upload(ring_);
    if (!ring_.empty()) refresh_mesh();
    if (lines_dirty_) {
        std::vector<SceneSegment> lines;
        for (const GridSpec* g : {&grids_.xgrid, &grids_.ygrid, &grids_.zgrid})
            for (const auto& s : grid_segments(*g)) lines.push_back(s);
        renderer_.set_lines(lines);
        lines_dirty_ = false;
    }
    renderer_.draw(scene_to_clip(), coefficients_, fit_);
    paint_labels();
}

void SurfaceView::paint_labels() {
    // Each text centred on its projected point; a tick label that would cover
    // an earlier one (a flat box seen from the side piles them up) is left
    // out. Titles always stay and stand where they are given, as before.
    std::vector<QRectF> boxes(labels_.size());
    std::vector<bool> titles(labels_.size());
    std::vector<bool> placed(labels_.size());
    for (size_t i = 0; i < labels_.size(); ++i) {
        const SceneText& t = labels_[i];
        const QPointF at = project(t.position);
        placed[i] = std::isfinite(at.x()) && std::isfinite(at.y());
        titles[i] = t.kind == SceneText::Kind::title;
        if (!placed[i]) continue;
        const QFontMetricsF fm(titles[i] ? label_font_ : tick_font_);
        const QSizeF size(fm.horizontalAdvance(t.text), fm.height());
        boxes[i] = QRectF(at - QPointF(size.width(), size.height()) / 2, size);
    }
    std::vector<QRectF> ticks = boxes;
    for (size_t i = 0; i < ticks.size(); ++i)
        if (titles[i]) ticks[i] = QRectF();  // an empty box meets nothing
    labels_drawn_ = labels_kept(ticks, titles);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    for (size_t i = 0; i < labels_.size(); ++i) {
        labels_drawn_[i] = labels_drawn_[i] && placed[i];
        if (!labels_drawn_[i]) continue;
        painter.setFont(titles[i] ? label_font_ : tick_font_);
        const QPointF c = boxes[i].center();
        painter.drawText(QRectF(c.x() - 200, c.y() - 50, 400, 100), Qt::AlignCenter,
                         labels_[i].text);
    }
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
    update();
}

void SurfaceView::wheelEvent(QWheelEvent* e) {
    camera_.zoom(float(e->angleDelta().y()) / 120.0f);
    update();
}
