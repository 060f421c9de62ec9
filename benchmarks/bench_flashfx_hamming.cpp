// Throughput of the two FlashFX Hamming forms over 512-byte sectors (bytes
// of sector data per second).
#include <benchmark/benchmark.h>

#include <vector>

#include "FlashFxHammingEcc.h"

namespace {

// Byte i is i * 37 + 11 modulo 256, so byte 7 is 270 - 256 = 14. Because 37 is odd, every run of
// 256 bytes holds each value once, and the two halves of the sector are identical.
std::vector<u8> Sector() {
    std::vector<u8> data(512);
    for (u32 i = 0; i < data.size(); ++i) data[i] = u8(i * 37 + 11);
    return data;
}

void BM_DclEccGenerate(benchmark::State& state) {
    std::vector<u8> data = Sector();
    for (auto _ : state) {
        u32 code = DclEccGenerate(data.data(), 512);
        benchmark::DoNotOptimize(code);
        // Tells the compiler that memory may have changed, so the code is computed again on each
        // pass although the sector stays the same.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512);
}
BENCHMARK(BM_DclEccGenerate);

void BM_NANDCalcSwEcc(benchmark::State& state) {
    std::vector<u8> data = Sector();
    for (auto _ : state) {
        u32 code = NANDCalcSwEcc(data.data(), 512);
        benchmark::DoNotOptimize(code);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512);
}
BENCHMARK(BM_NANDCalcSwEcc);

}  // namespace

BENCHMARK_MAIN();
