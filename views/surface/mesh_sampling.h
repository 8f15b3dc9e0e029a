// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMatrix4x4>
#include <QSizeF>

// Which history rows and columns the 3D view's mesh has vertices for, from
// how large the cells come out on screen. Along each axis, over the part of
// the box in view: where cells are at least a pixel, every cell has its own
// vertex (heights exact); where more than one cell falls under a pixel, the
// mesh is thinned to about one vertex per three pixels, each vertex keeping
// the largest value of the cells it stands for (MeshPool), which keeps a
// narrow peak or a one-row burst in every frame at a cost a software
// rasteriser can bear. A zoomed camera meshes only the part in view, so
// that it too gets every cell. The mesh never has more vertices than the view
// has pixels: a slanted view of a large history, which takes in many small
// far cells with the large near ones, is thinned beyond that.
struct MeshSampling {
    int first_row = 0, last_row = -1, row_step = 1;
    int first_column = 0, last_column = -1, column_step = 1;
    bool operator==(const MeshSampling&) const = default;
};

// scene_to_clip: the camera's matrix; view: the viewport in device pixels;
// z_low ... z_high: the box's height span in scene units.
MeshSampling mesh_sampling(const QMatrix4x4& scene_to_clip, QSizeF view, int depth, int bins,
                           double z_low, double z_high);
