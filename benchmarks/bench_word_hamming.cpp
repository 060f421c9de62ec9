// Throughput of the two sector-code packings of the reserved-block family:
// the word-wise three-byte code and the four-byte code with its data parity,
// each over one 512-byte sector at a time (bytes of sector data per second).
#include <benchmark/benchmark.h>

#include <vector>

#include "SectorParityEcc.h"
#include "WordHammingEcc.h"

namespace {

std::vector<u8> Sector() {
    std::vector<u8> data(512);
    for (u32 i = 0; i < data.size(); ++i) data[i] = u8(i * 37 + 11);
    return data;
}

void BM_WordHammingEcc512(benchmark::State& state) {
    std::vector<u8> data = Sector();
    u8 code[3];
    for (auto _ : state) {
        WordHammingEcc512(data.data(), code);
        benchmark::DoNotOptimize(code);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512);
}
BENCHMARK(BM_WordHammingEcc512);

void BM_SectorParityEcc512(benchmark::State& state) {
    std::vector<u8> data = Sector();
    u8 code[4];
    for (auto _ : state) {
        SectorParityEcc512(data.data(), code);
        benchmark::DoNotOptimize(code);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512);
}
BENCHMARK(BM_SectorParityEcc512);

}  // namespace

BENCHMARK_MAIN();
