// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of saving and loading a full CSV waterfall file (2000 x 8192 cells).
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <random>
#include <vector>

#include "files/csv_waterfall.h"
#include "sources/spectrum_decoder.h"

namespace {
// Times writing and reading one large history. Both benchmarks share the history and a temporary
// directory, each made on first use and kept until exit. Saving rewrites the same file on each
// pass, while loading first writes a file of its own, so neither needs the other to have run.
constexpr int depth = 2000;
constexpr int bins = 8192;

ViewerParameters parameters() {
    ViewerParameters p;
    p.waterfall_depth = depth;
    p.waterfall_fbins = bins;
    p.update_freq_scale();
    return p;
}

// Rows as the stream gives them: decoded levels of random code bytes, the
// oldest tenth still without value.
const WaterfallBuffer& history() {
    static const WaterfallBuffer h = [] {
        WaterfallBuffer b(depth, bins);
        // The fixed seed gives the same cells, and so comparable files, on each run with the same
        // standard library.
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> code(0, 255);
        std::vector<double> row(bins);
        // 2000 * 9 / 10 is 1800 rows, leaving 200 never pushed. The multiplication has to come
        // first, as 9 / 10 alone is 0 in integers.
        for (int r = 0; r < depth * 9 / 10; ++r) {
            // The distribution draws int because the standard does not allow it a byte type; 0 to
            // 255 fits the cast without loss.
            for (double& v : row) v = decode_level(std::uint8_t(code(rng)));
            b.push_row(row);
        }
        return b;
    }();
    return h;
}

QTemporaryDir& temp_dir() {
    static QTemporaryDir dir;
    return dir;
}

void BM_save_csv(benchmark::State& state) {
    const ViewerParameters p = parameters();
    const WaterfallBuffer& h = history();
    const QString path = temp_dir().filePath(QStringLiteral("save.csv"));
    QString error;
    for (auto _ : state) {
        if (!write_csv(path, p, h, &error)) state.SkipWithError(qPrintable(error));
    }
    // Read after the loop, when the file is there to be measured; bytes processed are this size
    // times the passes.
    const qint64 size = QFileInfo(path).size();
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["file_MB"] = double(size) / 1e6;
}
// Real time makes the rate include waiting for the disk, which CPU time would leave out.
BENCHMARK(BM_save_csv)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_load_csv(benchmark::State& state) {
    const ViewerParameters p = parameters();
    const QString path = temp_dir().filePath(QStringLiteral("load.csv"));
    QString error;
    // Done before the loop, so the write is not part of the measured time.
    if (!write_csv(path, p, history(), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const qint64 size = QFileInfo(path).size();
    for (auto _ : state) {
        auto loaded = read_csv(path, p, &error, [](double) { return true; });
        if (!loaded) state.SkipWithError(qPrintable(error));
        // Keeps the optimiser from dropping a result nothing else uses.
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["file_MB"] = double(size) / 1e6;
}
BENCHMARK(BM_load_csv)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
