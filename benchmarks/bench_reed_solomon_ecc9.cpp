// How fast the nine-byte GF(2^9) sector code encodes: MB/s of the 519
// message bytes of a 528-byte sector.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "ReedSolomonEcc9.h"

namespace {

void Ecc9_Sector(benchmark::State& state) {
    std::vector<u8> sector(ReedSolomonEcc9::kSectorBytes);
    std::mt19937 random(1);
    for (auto& b : sector) b = u8(random());
    u8 parity[ReedSolomonEcc9::kParityBytes];
    for (auto _ : state) {
        ReedSolomonEcc9::Encode(sector.data(), parity);
        benchmark::DoNotOptimize(parity);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * ReedSolomonEcc9::kMessageBytes);
}

}  // namespace

BENCHMARK(Ecc9_Sector);
BENCHMARK_MAIN();
