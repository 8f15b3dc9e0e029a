// Frame cost of the 3D page as the history grows: one new row, the surface
// update and one repaint of an 800 x 600 view, at N 1024 for D 600 and
// D 4000. Only the new row is uploaded and the mesh is thinned to the
// widget's pixels, so both depths should cost about the same. Run under a
// display (xvfb-run -a). Real time includes the rasteriser's own threads.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>
#include <memory>
#include <vector>

#include "common/viewer_parameters.h"
#include "history/waterfall_buffer.h"
#include "sources/test_generator.h"
#include "views/surface_view.h"

namespace {

constexpr int bins = 1024;

struct Scene {
    ViewerParameters params;
    WaterfallBuffer history;
    std::vector<std::vector<double>> rows;  // fresh rows, reused in turn
    std::unique_ptr<SurfaceView> view;
    size_t next = 0;

    explicit Scene(int depth, QSize size = QSize(800, 600)) : history(depth, bins) {
        params.waterfall_depth = depth;
        params.waterfall_fbins = bins;
        TestGenerator gen(3);
        rows.assign(64, std::vector<double>(bins));
        for (auto& r : rows) gen.make_row(r, params.amp_min, params.amp_max);
        for (int i = 0; i < depth; ++i) history.push_row(rows[size_t(i) % rows.size()]);
        view = std::make_unique<SurfaceView>();
        view->resize(size);
        view->set_colour_coefficients(params.amp_min, params.amp_max);
        view->build_scene(params, history);
        view->show();
        while (!view->windowHandle() || !view->windowHandle()->isExposed())
            QApplication::processEvents();
        QObject::connect(view.get(), &QOpenGLWidget::frameSwapped, [this] { ++frames; });
        frame();
    }

    // Asks for a repaint and returns once the frame is drawn and shown.
    void frame() {
        const int before = frames;
        view->update();
        while (frames == before) QApplication::processEvents(QEventLoop::AllEvents);
        view->makeCurrent();
        view->context()->functions()->glFinish();
        view->doneCurrent();
    }

    int frames = 0;
};

// Args: D, view width, view height. In the small view both depths draw the
// same few cells, so what is left is the cost of following the history,
// which must not grow with D.
void row_update_and_frame(benchmark::State& state) {
    Scene s(int(state.range(0)), QSize(int(state.range(1)), int(state.range(2))));
    for (auto _ : state) {
        s.history.push_row(s.rows[s.next++ % s.rows.size()]);
        s.view->update_surface(s.history);
        s.frame();
    }
    const QSize mesh = s.view->mesh_size();
    state.counters["mesh_rows"] = mesh.height();
    state.counters["mesh_columns"] = mesh.width();
}
BENCHMARK(row_update_and_frame)
    ->Args({600, 800, 600})
    ->Args({4000, 800, 600})
    ->Args({600, 64, 48})
    ->Args({4000, 64, 48})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void row_update_and_grab(benchmark::State& state) {
    Scene s(int(state.range(0)));
    for (auto _ : state) {
        s.history.push_row(s.rows[s.next++ % s.rows.size()]);
        s.view->update_surface(s.history);
        benchmark::DoNotOptimize(s.view->capture_frame());
    }
}
BENCHMARK(row_update_and_grab)->Arg(600)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// For contrast: a history rewritten in place forces the whole texture up.
void full_update_and_frame(benchmark::State& state) {
    Scene s(int(state.range(0)));
    for (auto _ : state) {
        s.history.set_row(0, s.rows[s.next++ % s.rows.size()]);
        s.view->update_surface(s.history);
        s.frame();
    }
}
BENCHMARK(full_update_and_frame)->Arg(600)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
