// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the continuous log per row: what the interface thread pays to
// queue a row, and what the writer thread pays to turn it into a line.
// Rows are decoded stream levels (the text of each level is as long as it
// gets in practice).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/power_log_line.h"
#include "files/spectrum_recorder.h"
#include "sources/spectrum_decoder.h"

namespace {
std::vector<std::vector<double>> decoded_rows(int bins, int count) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> code(0, 255);
    std::vector<std::vector<double>> rows(static_cast<size_t>(count));
    std::vector<std::uint8_t> frame(static_cast<size_t>(bins));
    for (auto& row : rows) {
        for (auto& b : frame) b = std::uint8_t(code(rng));
        row.resize(static_cast<size_t>(bins));
        decode_spectrum_frame(frame, row);
    }
    return rows;
}

// The writer thread's work for one row: its line of text, with the texts of
// levels seen before kept (as the writer does; arg 1) or not (arg 0).
void BM_FormatLine(benchmark::State& state) {
    const int bins = int(state.range(0));
    LevelTexts texts;
    LevelTexts* kept = state.range(1) ? &texts : nullptr;
    const auto rows = decoded_rows(bins, 16);
    const LogFrequencies where{100e6, 9600, bins};
    std::string text;
    size_t i = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        text.clear();
        append_power_log_line(text, 1797357363999 + std::int64_t(i) * 10, where,
                              rows[i % rows.size()], kept);
        ++i;
        bytes += std::int64_t(text.size());
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes_per_row"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_FormatLine)->Args({1024, 0})->Args({1024, 1})->Args({4096, 0})->Args({4096, 1});

// The interface thread's work for one row: queueing a copy for the writer,
// which runs meanwhile. Every 256 rows the recording is stopped and started
// again (not timed), so the queue never reaches its limit.
void BM_QueueRow(benchmark::State& state) {
    const int bins = int(state.range(0));
    const auto rows = decoded_rows(bins, 16);
    const LogFrequencies where{0, 9600, bins};
    QTemporaryDir dir;
    SpectrumRecorder recorder;
    QString error;
    int file = 0;
    const auto restart = [&] {
        recorder.stop();
        if (!recorder.start(dir.filePath(QString("log%1.csv").arg(file++ % 2)), &error))
            state.SkipWithError("cannot record");
    };
    restart();
    size_t i = 0;
    for (auto _ : state) {
        recorder.add_row(std::int64_t(i) * 10, rows[i % rows.size()], where);
        if (++i % 256 == 0) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
    }
    recorder.stop();
    if (recorder.failed()) state.SkipWithError("the recording failed");
}
// A fixed count: each restart waits for the writer to finish its rows.
BENCHMARK(BM_QueueRow)->Arg(1024)->Arg(4096)->Iterations(4096);
// The whole path of a row, both threads: queued, formatted, written to the
// file (CPU of the process per row, the writer's included).
void BM_RecordRow(benchmark::State& state) {
    const int bins = int(state.range(0));
    const auto rows = decoded_rows(bins, 16);
    const LogFrequencies where{0, 9600, bins};
    QTemporaryDir dir;
    SpectrumRecorder recorder;
    QString error;
    int file = 0;
    size_t i = 0;
    for (auto _ : state) {
        if (!recorder.start(dir.filePath(QString("log%1.csv").arg(file++ % 2)), &error))
            state.SkipWithError("cannot record");
        for (int r = 0; r < 100; ++r, ++i)
            recorder.add_row(std::int64_t(i) * 10, rows[i % rows.size()], where);
        recorder.stop();  // waits for the writer
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_RecordRow)->Arg(1024)->Arg(4096)->MeasureProcessCPUTime()->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
