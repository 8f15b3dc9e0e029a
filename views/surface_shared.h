#pragma once

#include <QImage>
#include <QMatrix4x4>
#include <QMutex>
#include <QSize>
#include <QWaitCondition>
#include <atomic>
#include <cstdint>
#include <vector>

#include "views/height_fit.h"
#include "views/height_ring.h"
#include "views/label_atlas.h"
#include "views/scene_geometry.h"

// What one frame of the 3D view needs besides the heights.
struct SurfaceFrame {
    QMatrix4x4 mvp;
    QSize size;  // device pixels
    ColourCoefficients coefficients;
    bool has_scene = false;
    HeightFit fit;                  // drawn level = fit.scale * level + fit.offset
    std::vector<bool> labels_shown;  // per atlas entry; empty: all
    int row_step = 1;     // mesh decimation along the rows ...
    int column_step = 1;  // ... and the columns
};

// The state the 3D view shares with its render thread. The view (GUI thread)
// writes the first group, the render thread the second; both only while
// holding `mutex`, except the frame counter.
struct SurfaceShared {
    QMutex mutex;
    QWaitCondition changed;   // the render thread waits for work on this
    QWaitCondition answered;  // the view waits for a capture or for set-up on this

    HeightRing ring;
    SurfaceFrame frame;
    std::vector<SceneSegment> lines;
    bool lines_changed = true;
    LabelAtlas labels;
    bool labels_changed = true;
    bool exposed = false;
    bool frame_wanted = false;
    bool capture_wanted = false;
    bool quit = false;

    bool started = false;  // the context is made (or could not be)
    int max_texture_size = 0;
    QImage captured;
    bool captured_ready = false;
    std::atomic<std::uint64_t> frames_shown{0};
};
