// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one spectrum frame from raw I/Q bytes in the server: sample
// conversion, window, FFT, power, averaging and encoding to code bytes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "tools/sample_format.h"
#include "tools/spectrum_frame_maker.h"

namespace {
std::vector<std::byte> noise_bytes(std::size_t count) {
    std::mt19937 rng(1);
    std::vector<std::byte> b(count);
    for (auto& v : b) v = std::byte(rng() & 0xff);
    return b;
}

// One spectrum per iteration (averaging 1: every spectrum is a frame).
void frame_from_samples(benchmark::State& state) {
    const int n = int(state.range(0));
    const auto window = WindowKind(state.range(1));
    const auto format = SampleFormat(state.range(2));
    const auto raw = noise_bytes(std::size_t(n) * sample_size(format));
    std::vector<std::complex<double>> block(static_cast<std::size_t>(n));
    SpectrumFrameMaker maker(n, window, 1, 100);
    for (auto _ : state) {
        convert_samples(format, raw, block);
        benchmark::DoNotOptimize(maker.add_block(block));
        benchmark::DoNotOptimize(maker.frame().data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string(sample_format_name(format)) + ", " + window_kind_name(window));
}
}  // namespace

BENCHMARK(frame_from_samples)
    ->ArgNames({"N", "window", "format"})
    ->Args({1024, int(WindowKind::hann), int(SampleFormat::cu8)})
    ->Args({4096, int(WindowKind::hann), int(SampleFormat::cu8)})
    ->Args({4096, int(WindowKind::blackman_harris), int(SampleFormat::cu8)})
    ->Args({4096, int(WindowKind::hann), int(SampleFormat::cs16)})
    ->Args({4096, int(WindowKind::hann), int(SampleFormat::cf32)})
    ->Args({16384, int(WindowKind::hann), int(SampleFormat::cu8)})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
