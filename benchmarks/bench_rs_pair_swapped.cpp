// How fast the pair-swapped 528-byte sector code encodes: MB/s of message
// bytes (518 a sector).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "ReedSolomonPairSwapped.h"

namespace {

void PairSwapped518(benchmark::State& state) {
    std::vector<u8> data(ReedSolomonPairSwapped::kMessageBytes);
    std::mt19937 random(1);
    for (auto& b : data) b = u8(random());
    u8 parity[ReedSolomonPairSwapped::kParityBytes];
    for (auto _ : state) {
        ReedSolomonPairSwapped::Encode(data.data(), parity);
        benchmark::DoNotOptimize(parity);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(PairSwapped518);

}  // namespace
BENCHMARK_MAIN();
