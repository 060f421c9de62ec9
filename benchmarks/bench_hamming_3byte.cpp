// Throughput of the three-byte P0/P1 sector code of the replacement-table
// pages, over one 512-byte sector at a time, in device byte order and with
// the bytes of each 16-bit word exchanged (bytes of sector data per second).
#include <benchmark/benchmark.h>

#include <vector>

#include "Hamming3ByteEcc.h"

namespace {

void BM_Hamming3ByteEcc512(benchmark::State& state) {
    std::vector<u8> data(512);
    for (u32 i = 0; i < data.size(); ++i) data[i] = u8(i * 37 + 11);
    const bool swap = state.range(0) != 0;
    u8 code[3];
    for (auto _ : state) {
        Hamming3ByteEcc512(data.data(), swap, code);
        benchmark::DoNotOptimize(code);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512);
}
BENCHMARK(BM_Hamming3ByteEcc512)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
