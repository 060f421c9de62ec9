// Throughput of the six-byte two-stream sector code, in both word modes
// (bytes of sector data per second).
#include <benchmark/benchmark.h>

#include <vector>

#include "ECC_Monahans_6BYTE.h"

namespace {

void BM_ECC_Monahans_6BYTE(benchmark::State& state) {
    std::vector<u8> data(512);
    for (u32 i = 0; i < data.size(); ++i) data[i] = u8(i * 37 + 11);
    u8 ecc[6];
    for (auto _ : state) {
        ECC_Monahans_6BYTE(data.data(), ecc, u8(state.range(0)));
        benchmark::DoNotOptimize(ecc);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512);
}
BENCHMARK(BM_ECC_Monahans_6BYTE)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
