// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of taking one frame into the history: decode N code bytes into a
// centred row of levels and push it as the newest row. The ring history must
// make this independent of the depth D.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "common/wall_clock.h"
#include "history/waterfall_buffer.h"
#include "sources/frame_assembler.h"
#include "sources/spectrum_decoder.h"

namespace {
std::vector<std::vector<std::uint8_t>> random_frames(int bins, int count) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> code(0, 255);
    std::vector<std::vector<std::uint8_t>> frames{
        static_cast<size_t>(count), std::vector<std::uint8_t>(static_cast<size_t>(bins))};
    for (auto& f : frames)
        for (auto& b : f) b = std::uint8_t(code(rng));
    return frames;
}

// Args: N, D.
void BM_DecodePush(benchmark::State& state) {
    const int bins = int(state.range(0));
    const int depth = int(state.range(1));
    WaterfallBuffer history(depth, bins);
    const auto frames = random_frames(bins, 64);
    std::vector<double> row(static_cast<size_t>(bins));
    // Fill the history once so every measured push overwrites a used row.
    for (int r = 0; r < depth; ++r) {
        decode_spectrum_frame(frames[size_t(r) % frames.size()], row);
        history.push_row(row);
    }
    size_t i = 0;
    for (auto _ : state) {
        decode_spectrum_frame(frames[i++ % frames.size()], row);
        history.push_row(row);
        benchmark::DoNotOptimize(history.row_max(0));
    }
    state.SetItemsProcessed(state.iterations());
}
// The push alone, of rows already decoded: what each row costs the history.
void BM_Push(benchmark::State& state) {
    const int bins = int(state.range(0));
    const int depth = int(state.range(1));
    WaterfallBuffer history(depth, bins);
    std::vector<std::vector<double>> rows(16);
    const auto frames = random_frames(bins, int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].resize(size_t(bins));
        decode_spectrum_frame(frames[i], rows[i]);
    }
    for (int r = 0; r < depth; ++r) history.push_row(rows[size_t(r) % rows.size()]);
    size_t i = 0;
    for (auto _ : state) {
        history.push_row(rows[i++ % rows.size()]);
        benchmark::DoNotOptimize(history.row_max(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Push)->Args({1024, 600})->Args({4096, 2000});

// The same with the clock read and the row's time kept, as the sources push.
void BM_StampPush(benchmark::State& state) {
    const int bins = int(state.range(0));
    const int depth = int(state.range(1));
    WaterfallBuffer history(depth, bins);
    std::vector<std::vector<double>> rows(16);
    const auto frames = random_frames(bins, int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].resize(size_t(bins));
        decode_spectrum_frame(frames[i], rows[i]);
    }
    for (int r = 0; r < depth; ++r) history.push_row(rows[size_t(r) % rows.size()], 0);
    size_t i = 0;
    for (auto _ : state) {
        history.push_row(rows[i++ % rows.size()], wall_clock_ms());
        benchmark::DoNotOptimize(history.row_time(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StampPush)->Args({1024, 600})->Args({4096, 2000});

// The clock read alone: what a row's time costs beside the push's own work,
// which is too noisy on a shared machine to show a difference this small.
void BM_ReadClock(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(wall_clock_ms());
}
BENCHMARK(BM_ReadClock);

BENCHMARK(BM_DecodePush)
    ->Args({1024, 600})
    ->Args({1024, 4000})
    ->Args({1024, 16000})
    ->Args({4096, 600});

// The same with the frame first cut out of the byte stream, as the stream
// client does: feed the wire bytes, take the frame, decode, push.
void BM_AssembleDecodePush(benchmark::State& state) {
    const int bins = int(state.range(0));
    const int depth = int(state.range(1));
    WaterfallBuffer history(depth, bins);
    QByteArray wire;
    for (const auto& f : random_frames(bins, 64)) {
        wire.append(char(FRAME_SYNC));
        wire.append(reinterpret_cast<const char*>(f.data()), qsizetype(f.size()));
    }
    FrameAssembler assembler(bins);
    std::vector<std::uint8_t> frame;
    std::vector<double> row(static_cast<size_t>(bins));
    const qsizetype frame_bytes = bins + 1;
    qsizetype at = 0;
    for (auto _ : state) {
        assembler.feed(wire.constData() + at, frame_bytes);
        at = (at + frame_bytes) % wire.size();
        if (!assembler.take_frame(frame)) state.SkipWithError("no frame");
        decode_spectrum_frame(frame, row);
        history.push_row(row);
        benchmark::DoNotOptimize(history.row_max(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AssembleDecodePush)->Args({1024, 600})->Args({1024, 4000});
}  // namespace

BENCHMARK_MAIN();
