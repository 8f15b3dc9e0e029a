// SPDX-License-Identifier: GPL-3.0-or-later
// Frame cost of the 3D page: one new row, the surface update and one frame
// shown on screen. CPU time is the whole process (the software rasteriser's
// threads included); wall time follows the frame pacing, which gives a frame
// three times its cost while rows keep coming. Cases: the start view at the
// window size the end-to-end table uses (1000 x 760) for N 1024 / D 600 and
// N 4096 / D 2000, and for N 256 / D 200, whose columns are wide enough on
// screen for each to get its own vertex; D 4000 against D 600 at 800 x 600,
// which should cost about the same (only new rows are pooled, the mesh is
// thinned to the view's pixels); and a 64 x 48 view, where what is left is
// the cost of following the history, which must not grow with D. Run under a
// display (xvfb-run -a) with LIBGL_ALWAYS_SOFTWARE=1.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <vector>

#include "common/viewer_parameters.h"
#include "history/waterfall_buffer.h"
#include "sources/test_generator.h"
#include "views/surface/surface_view.h"

namespace {

struct Scene {
    ViewerParameters params;
    WaterfallBuffer history;
    std::vector<std::vector<double>> rows;  // fresh rows, reused in turn
    std::unique_ptr<SurfaceView> view;
    size_t next = 0;

    Scene(int depth, int bins, QSize size) : history(depth, bins) {
        params.waterfall_depth = depth;
        params.waterfall_fbins = bins;
        TestGenerator gen(3);
        rows.assign(64, std::vector<double>(size_t(bins)));
        for (auto& r : rows) gen.make_row(r, params.amp_min, params.amp_max);
        for (int i = 0; i < depth; ++i) history.push_row(rows[size_t(i) % rows.size()]);
        view = std::make_unique<SurfaceView>();
        view->resize(size);
        view->set_colour_coefficients(params.amp_min, params.amp_max);
        view->build_scene(params, history);
        view->show();
        (void)QTest::qWaitForWindowExposed(view.get());
        frame();
    }

    // One new row, then wait until its frame is on screen.
    void frame() {
        const auto before = view->frames_shown();
        history.push_row(rows[next++ % rows.size()]);
        view->update_surface(history);
        while (!view->wait_for_frames_beyond(before, 1000)) QApplication::processEvents();
    }
};

// Args: D, N, view width, view height.
void row_update_and_frame(benchmark::State& state) {
    Scene s(int(state.range(0)), int(state.range(1)),
            QSize(int(state.range(2)), int(state.range(3))));
    for (auto _ : state) s.frame();
    const QSize mesh = s.view->mesh_size();
    state.counters["mesh_rows"] = mesh.height();
    state.counters["mesh_columns"] = mesh.width();
}
BENCHMARK(row_update_and_frame)
    ->Name("frame_cpu")
    ->Args({600, 1024, 1000, 760})
    ->Args({2000, 4096, 1000, 760})
    ->Args({200, 256, 1000, 760})
    ->Args({600, 1024, 800, 600})
    ->Args({4000, 1024, 800, 600})
    ->Args({600, 1024, 64, 48})
    ->Args({4000, 1024, 64, 48})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// The camera zoomed in by a number of wheel notches (0.85 of the distance
// each), N 1024 / D 600 at 1000 x 760: the closer the camera, the more cells
// get a vertex of their own.
void zoomed_frame(benchmark::State& state) {
    Scene s(600, 1024, QSize(1000, 760));
    s.view->camera().zoom(float(state.range(0)));
    s.frame();
    for (auto _ : state) s.frame();
    const QSize mesh = s.view->mesh_size();
    state.counters["mesh_rows"] = mesh.height();
    state.counters["mesh_columns"] = mesh.width();
}
BENCHMARK(zoomed_frame)
    ->Arg(0)
    ->Arg(4)
    ->Arg(8)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// An export: the frame drawn offscreen and read back.
void row_update_and_grab(benchmark::State& state) {
    Scene s(int(state.range(0)), 1024, QSize(800, 600));
    for (auto _ : state) {
        s.history.push_row(s.rows[s.next++ % s.rows.size()]);
        s.view->update_surface(s.history);
        benchmark::DoNotOptimize(s.view->capture_frame());
    }
}
BENCHMARK(row_update_and_grab)
    ->Arg(600)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// For contrast: a history rewritten in place is pooled again as a whole.
void full_update_and_frame(benchmark::State& state) {
    Scene s(int(state.range(0)), 1024, QSize(800, 600));
    for (auto _ : state) {
        const auto before = s.view->frames_shown();
        s.history.set_row(0, s.rows[s.next++ % s.rows.size()]);
        s.view->update_surface(s.history);
        while (!s.view->wait_for_frames_beyond(before, 1000)) QApplication::processEvents();
    }
}
BENCHMARK(full_update_and_frame)
    ->Arg(600)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace
