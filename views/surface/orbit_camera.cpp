// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/surface/orbit_camera.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float deg = 3.14159265358979f / 180.0f;
}

// Call set_centre first, since the corner distances are taken from centre_. box_radius_ has to be
// stored before set_distance, whose limits scale with it. A fit_distance_ of 0 marks the first
// call.
void OrbitCamera::frame_box(const QVector3D& low, const QVector3D& high) {
    box_centre_ = (low + high) / 2;
    // The farthest corner from the orbit centre decides the distance.
    float r = 1;
    for (int i = 0; i < 8; ++i) {
        const QVector3D corner(i & 1 ? high.x() : low.x(), i & 2 ? high.y() : low.y(),
                               i & 4 ? high.z() : low.z());
        r = std::max(r, (corner - centre_).length());
    }
    box_radius_ = (high - low).length() / 2;
    // A sphere of radius r just fits a view cone at r / sin(half angle); 0.9 goes a little closer.
    // With r 100 and fov_ 40 this gives about 263.
    const float fit = 0.9f * r / std::sin(fov_ / 2 * deg);
    if (!(std::isfinite(fit) && fit > 0)) return;
    if (fit_distance_ > 0) {
        // Keeps the user's zoom: distance 200 at an old fit of 100 becomes 300 when the new fit is
        // 150.
        set_distance(distance_ / fit_distance_ * fit);
    } else {
        azimuth_ = 40;
        elevation_ = 30;
        set_distance(fit);
    }
    fit_distance_ = fit;
}

void OrbitCamera::set_angles(float azimuth_deg, float elevation_deg) {
    azimuth_ = std::fmod(azimuth_deg, 360.0f);
    elevation_ = std::clamp(elevation_deg, -90.0f, 90.0f);
}

void OrbitCamera::set_distance(float d) {
    const float r = std::max(box_radius_, 1.0f);
    // A distance that is not finite is ignored. A box radius of 50 allows 0.05 to 50000.
    if (std::isfinite(d)) distance_ = std::clamp(d, r * 1e-3f, r * 1e3f);
}

void OrbitCamera::set_field_of_view(float degrees) {
    if (std::isfinite(degrees)) fov_ = std::clamp(degrees, 1.0f, 120.0f);
}

void OrbitCamera::orbit(float dx, float dy) {
    set_angles(azimuth_ - 0.3f * dx, elevation_ + 0.3f * dy);
}

void OrbitCamera::zoom(float notches) {
    // Notches multiply, so one in and one out cancel unless a limit was hit.
    set_distance(distance_ * std::pow(0.85f, notches));
}

void OrbitCamera::pan(float dx, float dy, int viewport_height) {
    // One pixel moves the centre by one pixel's width at the centre's depth.
    const float per_px =
        2 * distance_ * std::tan(fov_ / 2 * deg) / float(std::max(viewport_height, 1));
    // up() is perpendicular to forward() at every elevation, so this product does not vanish even
    // when looking straight down.
    const QVector3D right = QVector3D::crossProduct(forward(), up()).normalized();
    centre_ += (-dx * right + dy * up()) * per_px;
}

QVector3D OrbitCamera::forward() const {
    const float a = azimuth_ * deg, e = elevation_ * deg;
    return -QVector3D(std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e));
}

QVector3D OrbitCamera::up() const {
    // Derivative of the eye direction by elevation: defined even straight above.
    const float a = azimuth_ * deg, e = elevation_ * deg;
    return QVector3D(-std::sin(e) * std::cos(a), -std::sin(e) * std::sin(a), std::cos(e));
}

QVector3D OrbitCamera::eye() const {
    return centre_ - distance_ * forward();
}

QMatrix4x4 OrbitCamera::view() const {
    QMatrix4x4 m;
    m.lookAt(eye(), centre_, up());
    return m;
}

QMatrix4x4 OrbitCamera::projection(float aspect) const {
    aspect = aspect > 0 ? aspect : 1;
    float fov = fov_;
    // perspective() takes the vertical angle, so a tall view widens it until the horizontal one
    // equals fov_: 40 degrees at aspect 0.5 becomes about 72.
    if (aspect < 1) fov = 2 * std::atan(std::tan(fov_ / 2 * deg) / aspect) / deg;
    const float to_box = (eye() - box_centre_).length();
    const float far_plane = to_box + box_radius_ * 1.1f + 1;
    // With the eye near or inside the box the difference can fall to 0 or below, but a perspective
    // needs a positive near plane.
    const float near_plane = std::max(to_box - box_radius_ * 1.1f, far_plane * 1e-4f);
    QMatrix4x4 m;
    m.perspective(fov, aspect, near_plane, far_plane);
    return m;
}
