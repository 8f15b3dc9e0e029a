// SPDX-License-Identifier: GPL-3.0-or-later
// CPU time (the whole process) of one pushed row plus one redraw of the 2D
// page, including the repaint of a 1000 x 600 plot window. Run under a
// display (xvfb-run).
#include <benchmark/benchmark.h>
#include <QAction>
#include <QApplication>
#include <memory>
#include <vector>

#include "common/viewer_parameters.h"
#include "history/waterfall_buffer.h"
#include "sources/test_generator.h"
#include "views/trace/spectrum_trace.h"
#include "views/waterfall/waterfall_image.h"
#include "views/waterfall/waterfall_plot.h"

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
    std::int64_t taken_ms = 1797379200000;  // 2026-12-16 00:00 UTC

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
        // Each row a tenth of a second after the last, as a stream gives them.
        taken_ms += 100;
        history.push_row(rows[next], taken_ms);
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

// One reception row, with or without the spectrum trace. Kept out of line so
// an instruction counter can be limited to them
// (valgrind --tool=callgrind --toggle-collect='*reception_row*'); the
// counter rows_total says how often they ran, trial runs included.
std::uint64_t rows_total = 0;
[[gnu::noinline]] void reception_row(Page& page) {
    ++rows_total;
    page.push();
    page.plot.update_image(page.history);
    page.settle();
}
[[gnu::noinline]] void reception_row(Page& page, SpectrumTrace& trace) {
    ++rows_total;
    page.push();
    trace.row_pushed();
    page.plot.update_image(page.history);
    trace.redraw();
    page.settle();
}

// A reception redraw: the image keeps the levels of its data, which did not change.
void BM_row_redraw_data_levels(benchmark::State& state) {
    Page page(int(state.range(0)), int(state.range(1)));
    page.plot.update_image(page.history);
    page.settle();
    const int before = page.counter.paints;
    for (auto _ : state) reception_row(page);
    report(state, page, before);
    state.counters["rows_total"] = double(rows_total);
}

// A reception redraw with the time axis in seconds (range 2: 0) or in clock
// time (1), whose labels move with every row; and with absolute frequencies
// around a 100 MHz centre (2).
void BM_row_redraw_time_axis(benchmark::State& state) {
    Page page(int(state.range(0)), int(state.range(1)));
    if (state.range(2) >= 1) page.plot.set_clock_axis(true, false);
    if (state.range(2) >= 2) page.plot.set_centre_frequency(100e6);
    page.plot.replot();
    page.settle();
    const int before = page.counter.paints;
    for (auto _ : state) reception_row(page);
    report(state, page, before);
}

// A reception redraw with the spectrum trace above the waterfall: the newest
// row alone (range 0) or with max hold, min hold, average and four markers (1).
void BM_row_redraw_with_trace(benchmark::State& state) {
    Page page(int(state.range(0)), int(state.range(1)));
    SpectrumTrace trace(&page.plot, &page.params, &page.history);
    trace.set_shown(true);
    if (state.range(2)) {
        for (QAction* a : {trace.max_hold_action, trace.min_hold_action, trace.average_action})
            a->trigger();
        for (double x : {-300.0, -100.0, 100.0, 300.0}) trace.place_marker(x);
    }
    page.plot.update_image(page.history);
    trace.redraw();
    page.settle();
    const int before = page.counter.paints;
    int replots = 0;
    QObject::connect(&page.plot, &QCustomPlot::afterReplot, [&] { ++replots; });
    for (auto _ : state) reception_row(page, trace);
    report(state, page, before);
    state.counters["replots_per_iter"] = double(replots) / double(state.iterations());
    state.counters["rows_total"] = double(rows_total);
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
BENCHMARK(BM_row_redraw_data_levels)->Apply(sizes)->Args({65536, 200});
BENCHMARK(BM_row_redraw_with_trace)
    ->Args({1024, 600, 0})
    ->Args({4096, 2000, 0})
    ->Args({4096, 2000, 1})
    ->Args({65536, 200, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_row_redraw_time_axis)
    ->Args({1024, 600, 0})
    ->Args({1024, 600, 1})
    ->Args({1024, 600, 2})
    ->Args({4096, 2000, 0})
    ->Args({4096, 2000, 2})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_row_redraw_level_change)->Apply(sizes);
BENCHMARK(BM_row_redraw_bar_dragged)->Apply(sizes);
BENCHMARK(BM_whole_plot_to_pixmap)->Apply(sizes);
