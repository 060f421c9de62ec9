// How fast a "dBBM5.00" block map is built and sealed: MB/s of map bytes for
// the 152-byte map of a 1024-block device and the 4,148-byte map of the
// largest reserved area it allows.
#include <benchmark/benchmark.h>

#include <vector>

#include "DbbmBlockMap.h"

namespace {

void Run(benchmark::State& state, u32 reservedBlocks) {
    const DbbmBlockMap::Fields fields = {0x12345678, 64, 2048, 1024 + reservedBlocks, reservedBlocks, 1023};
    std::vector<u8> map(DbbmBlockMap::Bytes(reservedBlocks));
    for (auto _ : state) {
        DbbmBlockMap::Begin(map.data(), fields);
        DbbmBlockMap::SetEntry(map.data(), fields, fields.deviceBlocks - 3, 5);
        DbbmBlockMap::Seal(map.data(), reservedBlocks);
        benchmark::DoNotOptimize(map.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(map.size()));
}

void BM_DbbmMap26(benchmark::State& state) { Run(state, 26); }
void BM_DbbmMap1025(benchmark::State& state) { Run(state, 1025); }

BENCHMARK(BM_DbbmMap26);
BENCHMARK(BM_DbbmMap1025);

}  // namespace

BENCHMARK_MAIN();
