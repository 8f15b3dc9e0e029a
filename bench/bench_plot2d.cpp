// CPU time (the whole process) of one pushed row plus one redraw of the 2D
// page, including the repaint of a 1000 x 600 plot window. Run under a
// display (xvfb-run).
#include <benchmark/benchmark.h>
#include <QApplication>
#include <memory>
#include <vector>

#include "common/viewer_parameters.h"
#include "history/waterfall_buffer.h"
#include "sources/test_generator.h"
#include "views/waterfall_image.h"
#include "views/waterfall_plot.h"

namespace {
// Counts the plot window's paint events, to show each iteration really repainted.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Page {
    ViewerParameters params;
    WaterfallBuffer history;
    WaterfallPlot plot;
    PaintCounter counter;
    // Rows made beforehand: the generator's own cost is not the page's.
    std::vector<std::vector<double>> rows;
    size_t next = 0;

    Page(int bins, int depth) {
        params.waterfall_fbins = bins;
        params.waterfall_depth = depth;
        params.update_freq_scale();
        history = WaterfallBuffer(depth, bins);
        TestGenerator gen(5);
        rows.assign(64, std::vector<double>(size_t(bins)));
        for (auto& r : rows) {
            gen.make_row(r, 0, 25);
            // Extremes pinned in every row, so data levels stay put too.
            r[0] = -1.0;
            r[1] = 30.0;
        }
        plot.setup_page(params, QStringLiteral("viridis"));
        plot.resize(1000, 600);
        plot.show();
        plot.installEventFilter(&counter);
        for (int i = 0; i < depth; ++i) push();
        plot.update_image(history);
        plot.attach_colorbar();
        QCoreApplication::processEvents();
        settle();
    }
    void push() {
        history.push_row(rows[next]);
        next = (next + 1) % rows.size();
    }
    // Paints at once what the pacing would paint a little later.
    void settle() {
        plot.flush_repaints();
        QCoreApplication::processEvents();
    }
};

void report(benchmark::State& state, Page& page, int paints_before) {
    state.counters["paints_per_iter"] =
        double(page.counter.paints - paints_before) / double(state.iterations());
    state.counters["rows_coloured"] = page.plot.image()->rows_coloured_last();
}

// The test source's redraw: data levels, then the bar's levels back on the image.
void BM_row_redraw_bar_levels(benchmark::State& state) {
    Page page(int(state.range(0)), int(state.range(1)));
    const int before = page.counter.paints;
    for (auto _ : state) {
        page.push();
        page.plot.update_image(page.history);
        page.plot.attach_colorbar();
        page.settle();
    }
    report(state, page, before);
}

// A reception redraw: the image keeps the levels of its data, which did not change.
void BM_row_redraw_data_levels(benchmark::State& state) {
    Page page(int(state.range(0)), int(state.range(1)));
    page.plot.update_image(page.history);
    page.settle();
    const int before = page.counter.paints;
    for (auto _ : state) {
        page.push();
        page.plot.update_image(page.history);
        page.settle();
    }
    report(state, page, before);
}

// New levels on every redraw, as new data extremes bring: the rows are
// recoloured and the view repainted. The levels alternate between the data's
// and the bar's.
void BM_row_redraw_level_change(benchmark::State& state) {
    Page page(int(state.range(0)), int(state.range(1)));
    const int before = page.counter.paints;
    bool bar = false;
    for (auto _ : state) {
        page.push();
        page.plot.update_image(page.history);
        bar = !bar;
        if (bar) page.plot.attach_colorbar();
        page.settle();
    }
    report(state, page, before);
}

// A drag of the colour bar's end: new bar levels, the bar and the image redrawn.
void BM_row_redraw_bar_dragged(benchmark::State& state) {
    Page page(int(state.range(0)), int(state.range(1)));
    const int before = page.counter.paints;
    bool flip = false;
    for (auto _ : state) {
        page.push();
        page.plot.update_image(page.history);
        flip = !flip;
        page.plot.set_colorbar_levels(flip ? 1 : 0, 25);
        page.settle();
    }
    report(state, page, before);
}

// The whole plot drawn from scratch (axes, bar, title), as an export does.
void BM_whole_plot_to_pixmap(benchmark::State& state) {
    Page page(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        page.push();
        page.plot.update_image(page.history);
        page.plot.attach_colorbar();
        benchmark::DoNotOptimize(page.plot.toPixmap(1000, 600));
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1024, 600})
        ->Args({4096, 2000})
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
}
}  // namespace

BENCHMARK(BM_row_redraw_bar_levels)->Apply(sizes);
BENCHMARK(BM_row_redraw_data_levels)->Apply(sizes);
BENCHMARK(BM_row_redraw_level_change)->Apply(sizes);
BENCHMARK(BM_row_redraw_bar_dragged)->Apply(sizes);
BENCHMARK(BM_whole_plot_to_pixmap)->Apply(sizes);
