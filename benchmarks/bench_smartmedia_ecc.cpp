// How fast the SmartMedia three-byte code runs: MB/s of sector bytes over
// the eight 256-byte sectors of a 2,048-byte main area.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "SmartMediaEcc21.h"

namespace {

void SmartMedia_2048(benchmark::State& state) {
    std::vector<u8> page(2048);
    std::mt19937 random(1);
    for (auto& b : page) b = u8(random());
    u8 spare[32];
    for (auto _ : state) {
        for (u32 j = 0; j < 8; ++j)
            SmartMediaEcc21(&page[256 * j], &spare[4 * j + 1], &spare[4 * j], &spare[4 * j + 2]);
        benchmark::DoNotOptimize(spare);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2048);
}

}  // namespace

BENCHMARK(SmartMedia_2048);
BENCHMARK_MAIN();
