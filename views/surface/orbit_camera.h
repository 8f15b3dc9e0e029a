// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMatrix4x4>
#include <QVector3D>

// A camera circling a centre point with z up. Azimuth is measured from +x
// towards +y, elevation from the x-y plane, both in degrees.
class OrbitCamera {
  public:
    void set_centre(const QVector3D& c) { centre_ = c; }
    QVector3D centre() const { return centre_; }

    // Fits the camera to the scene's box (after set_centre) and sets the depth
    // range. The first time, the start view: looking down on the box from its
    // +x, +y side, far enough for the whole box to fit at any aspect ratio.
    // Later (a rebuilt scene), the user's azimuth and elevation stay and the
    // distance keeps its proportion to that fitting distance.
    void frame_box(const QVector3D& low, const QVector3D& high);

    void set_angles(float azimuth_deg, float elevation_deg);
    float azimuth() const { return azimuth_; }
    float elevation() const { return elevation_; }
    void set_distance(float d);
    float distance() const { return distance_; }
    void set_field_of_view(float degrees);
    float field_of_view() const { return fov_; }

    // Mouse steps: pixel deltas of a drag, wheel notches (positive zooms in).
    void orbit(float dx, float dy);
    void zoom(float notches);
    void pan(float dx, float dy, int viewport_height);

    QVector3D eye() const;
    QMatrix4x4 view() const;
    QMatrix4x4 projection(float aspect) const;

  private:
    QVector3D forward() const;  // unit vector from the eye to the centre
    QVector3D up() const;

    QVector3D centre_;
    QVector3D box_centre_;
    float box_radius_ = 1;
    float fit_distance_ = 0;  // distance of the start view for the last box; 0 before any
    float distance_ = 10;
    float azimuth_ = 40;
    float elevation_ = 30;
    float fov_ = 40;  // vertical, or horizontal when the view is taller than wide
};
