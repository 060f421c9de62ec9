// Throughput of the boot ROM's 30-byte BCH code over its 2080-byte message.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Monahans_BCH.h"

static void BM_CalBootRomEcc(benchmark::State& state) {
    std::vector<u8> data(kBootRomEccDataBytes);
    for (u32 i = 0; i < data.size(); ++i) data[i] = u8(i * 131 + 7);
    u8 ecc[kBootRomEccBytes];
    for (auto _ : state) {
        CalBootRomEcc(data.data(), ecc);
        benchmark::DoNotOptimize(ecc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBootRomEccDataBytes);
}
BENCHMARK(BM_CalBootRomEcc);

BENCHMARK_MAIN();
