// How fast the 520-byte system-block sector code runs: MB/s of sector bytes
// (bit-reversed bytes as 10-bit symbols, six parity symbols).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "ReedSolomonSector520.h"

namespace {

void Sector520(benchmark::State& state) {
    std::vector<u8> data(ReedSolomonSector520::kDataBytes);
    std::mt19937 random(1);
    for (auto& b : data) b = u8(random());
    u8 parity[ReedSolomonSector520::kParityBytes];
    for (auto _ : state) {
        ReedSolomonSector520::Encode(data.data(), parity);
        benchmark::DoNotOptimize(parity);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * ReedSolomonSector520::kDataBytes);
}

}  // namespace

BENCHMARK(Sector520);
BENCHMARK_MAIN();
