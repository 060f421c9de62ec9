// How fast the 4-bit sector code of the MediaTek V310 layout runs: MB/s of
// covered bytes (520 a 528-byte sector), the whole in-place step included.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "MtkSectorBch.h"

namespace {

void SectorCode(benchmark::State& state) {
    std::vector<u8> sector(MtkSectorBch::kSectorBytes);
    std::mt19937 random(1);
    for (auto& b : sector) b = u8(random());
    for (auto _ : state) {
        MtkSectorBch::Encode(sector.data());
        benchmark::DoNotOptimize(sector.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * MtkSectorBch::kCoveredBytes);
}

}  // namespace

BENCHMARK(SectorCode);
BENCHMARK_MAIN();
