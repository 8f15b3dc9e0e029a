// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/surface/mesh_sampling.h"

#include <QVector4D>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr double frequency_span = 512.0;
// Where cells are thinned: screen pixels per vertex, and the fewest vertices.
constexpr double pixels_per_vertex = 3;
constexpr int fewest_vertices = 16;
// The part in view is rounded out to this many parts of each axis, so that
// small camera moves keep the mesh (a new mesh pools the history again).
constexpr int range_parts = 32;

struct Point {
    double x, y, z;
};

Point mix(const Point& a, const Point& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Signed distances of a clip-space point to the six planes of the view volume.
std::array<double, 6> inside(const QVector4D& c) {
    const double w = c.w();
    return {w + c.x(), w - c.x(), w + c.y(), w - c.y(), w + c.z(), w - c.z()};
}

class Clipper {
  public:
    explicit Clipper(const QMatrix4x4& m) : m_(m) {}
    QVector4D clip(const Point& p) const {
        return m_.map(QVector4D(float(p.x), float(p.y), float(p.z), 1.0f));
    }
    // A convex polygon cut to the view volume (the planes are linear in scene
    // coordinates, so cutting there is exact).
    std::vector<Point> polygon(std::vector<Point> poly) const {
        for (int plane = 0; plane < 6 && !poly.empty(); ++plane) {
            std::vector<Point> out;
            for (size_t i = 0; i < poly.size(); ++i) {
                const Point& a = poly[i];
                const Point& b = poly[(i + 1) % poly.size()];
                const double da = inside(clip(a))[size_t(plane)];
                const double db = inside(clip(b))[size_t(plane)];
                if (da >= 0) out.push_back(a);
                if ((da >= 0) != (db >= 0)) out.push_back(mix(a, b, da / (da - db)));
            }
            poly = std::move(out);
        }
        return poly;
    }
    // The part of segment a-b in view: which fraction of it, and how long it
    // is on screen in pixels (0 when none of it is in view).
    struct Stretch {
        double fraction = 0;
        double pixels = 0;
    };
    Stretch stretch(const Point& a, const Point& b, QSizeF view) const {
        double t0 = 0, t1 = 1;
        const auto da = inside(clip(a)), db = inside(clip(b));
        for (size_t k = 0; k < 6; ++k) {
            if (da[k] < 0 && db[k] < 0) return {};
            if (da[k] < 0) t0 = std::max(t0, da[k] / (da[k] - db[k]));
            if (db[k] < 0) t1 = std::min(t1, da[k] / (da[k] - db[k]));
        }
        if (!(t1 > t0)) return {};
        const auto screen = [&](const Point& p) {
            const QVector4D c = clip(p);
            return std::array<double, 2>{(c.x() / c.w() + 1) / 2 * view.width(),
                                         (1 - c.y() / c.w()) / 2 * view.height()};
        };
        const auto s = screen(mix(a, b, t0)), e = screen(mix(a, b, t1));
        const double length = std::hypot(e[0] - s[0], e[1] - s[1]);
        return {t1 - t0, std::isfinite(length) ? length : 0};
    }

  private:
    QMatrix4x4 m_;
};

// first ... last rounded out to whole parts of 0 ... count - 1.
void round_out(int count, double low, double high, int& first, int& last) {
    const double part = std::max(1.0, double(count) / range_parts);
    first = std::clamp(int(std::floor(std::floor(low) / part) * part), 0, count - 1);
    last = std::clamp(int(std::ceil(std::ceil(high) / part) * part), first, count - 1);
}

// cells_per_px: where the cells come out largest on screen; 0 when none is in view.
int step_for(int cells, double cells_per_px) {
    if (cells <= 1 || (cells_per_px > 0 && cells_per_px <= 1)) return 1;
    const double per_vertex = cells_per_px > 0 ? cells_per_px * pixels_per_vertex : 0;
    const int fewest = std::max(1, (cells + fewest_vertices - 1) / fewest_vertices);
    return per_vertex > 0 ? std::min(int(std::ceil(per_vertex)), fewest) : fewest;
}

}  // namespace

MeshSampling mesh_sampling(const QMatrix4x4& scene_to_clip, QSizeF view, int depth, int bins,
                           double z_low, double z_high) {
    MeshSampling s;
    if (depth <= 0 || bins <= 0) return s;
    s.last_row = depth - 1;
    s.last_column = bins - 1;
    const double y_of_column = frequency_span / bins;
    // The box's height span: where the surface is meant to be seen (levels
    // beyond it are drawn where this finds the box in view).
    const double z0 = std::min(z_low, z_high), z1 = std::max(z_low, z_high);
    const double x_end = depth - 1, y_end = (bins - 1) * y_of_column;
    const Clipper clipper(scene_to_clip);

    // The part of the box in view: its faces cut to the view volume, and the
    // corners of the view volume that lie inside the box.
    double lo[3] = {x_end, y_end, z1}, hi[3] = {0, 0, z0};
    bool any = false;
    const auto take = [&](const Point& p) {
        const double v[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
        any = true;
    };
    const double b_lo[3] = {0, 0, z0}, b_hi[3] = {x_end, y_end, z1};
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            std::vector<Point> face;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            for (int corner : {0, 1, 3, 2}) {
                double c[3];
                c[axis] = side ? b_hi[axis] : b_lo[axis];
                c[u] = corner & 1 ? b_hi[u] : b_lo[u];
                c[v] = corner & 2 ? b_hi[v] : b_lo[v];
                face.push_back({c[0], c[1], c[2]});
            }
            for (const Point& p : clipper.polygon(face)) take(p);
        }
    bool invertible = false;
    const QMatrix4x4 back = scene_to_clip.inverted(&invertible);
    if (invertible)
        for (int i = 0; i < 8; ++i) {
            const QVector4D c =
                back.map(QVector4D(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1));
            if (!(std::fabs(c.w()) > 0)) continue;
            const Point p{c.x() / c.w(), c.y() / c.w(), c.z() / c.w()};
            if (p.x >= 0 && p.x <= x_end && p.y >= 0 && p.y <= y_end && p.z >= z0 && p.z <= z1)
                take(p);
        }
    if (any) {
        round_out(depth, lo[0], hi[0], s.first_row, s.last_row);
        round_out(bins, lo[1] / y_of_column, hi[1] / y_of_column, s.first_column, s.last_column);
    }

    // Cells per pixel along lines across the part in view (its edges, which
    // may lie just outside the view when it is rounded out, and lines between
    // them), each line counting only its stretch in view. Where the cells come
    // out largest decides: a slanted view has large cells near the camera
    // and small ones far off, and those near must not be thinned.
    const double x0 = s.first_row, x1 = s.last_row;
    const double y0 = s.first_column * y_of_column, y1 = s.last_column * y_of_column;
    const int rows = s.last_row - s.first_row + 1, columns = s.last_column - s.first_column + 1;
    double rows_per_px = 0, columns_per_px = 0;  // 0: no line in view yet
    const auto largest_cells = [](double& least, double cells, const Clipper::Stretch& st) {
        if (!(st.pixels > 0)) return;
        const double d = cells * st.fraction / st.pixels;
        if (least == 0 || d < least) least = d;
    };
    constexpr int lines = 8;
    for (double z : {z_low, z_high})
        for (int k = 0; k <= lines; ++k) {
            const double f = double(k) / lines;
            const double y = y0 + (y1 - y0) * f, x = x0 + (x1 - x0) * f;
            largest_cells(rows_per_px, rows, clipper.stretch({x0, y, z}, {x1, y, z}, view));
            largest_cells(columns_per_px, columns, clipper.stretch({x, y0, z}, {x, y1, z}, view));
        }
    s.row_step = step_for(rows, rows_per_px);
    s.column_step = step_for(columns, columns_per_px);
    // A bound on the mesh whatever the angle (a slanted, zoomed view can take
    // in far more cells than it shows large): as many vertices as the view
    // has pixels.
    const double budget = std::max(view.width() * view.height(), 64.0 * 64.0);
    const double vertices = double(rows / s.row_step + 1) * double(columns / s.column_step + 1);
    if (vertices > budget) {
        const double f = std::sqrt(vertices / budget);
        s.row_step = std::max(1, int(std::ceil(s.row_step * f)));
        s.column_step = std::max(1, int(std::ceil(s.column_step * f)));
    }
    return s;
}
