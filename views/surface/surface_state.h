// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMatrix4x4>
#include <QSize>
#include <QVector3D>
#include <vector>

#include "history/waterfall_buffer.h"
#include "views/surface/height_fit.h"
#include "views/surface/label_atlas.h"
#include "views/surface/label_layout.h"
#include "views/surface/mesh_sampling.h"
#include "views/surface/scene_geometry.h"

// What one frame of the 3D view needs besides the heights.
struct SurfaceFrame {
    QMatrix4x4 mvp;
    QVector3D eye;  // the camera's place in the scene
    QSize size;     // device pixels
    ColourCoefficients coefficients;
    bool has_scene = false;
    HeightFit fit;  // drawn level = fit.scale * level + fit.offset
    qreal device_pixel_ratio = 1;
    std::vector<LabelLayout::Place> label_places;  // per atlas entry, in view pixels
    MeshSampling mesh;                             // the rows and columns with a vertex
};

// What the view hands to its painter: the history it shows (none when the
// page is not on show), and the lines and texts with a flag for each that
// says it changed since the painter last took it.
struct SurfaceState {
    const WaterfallBuffer* history = nullptr;
    int depth() const { return history ? history->depth() : 0; }
    int bins() const { return history ? history->bins() : 0; }
    std::vector<SceneSegment> lines;
    bool lines_changed = true;
    LabelAtlas labels;
    bool labels_changed = true;
};
