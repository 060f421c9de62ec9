// Throughput of the sector check of the reserved-area layout with a device
// header: parity word and CRC byte of one 512-byte sector at a time, and
// the 16-byte spare chunk written from them (bytes of sector data per
// second).
#include <benchmark/benchmark.h>

#include <vector>

#include "GenerateECCandCRC_512.h"

namespace {

std::vector<u8> Sector() {
    std::vector<u8> data(512);
    for (u32 i = 0; i < data.size(); ++i) data[i] = u8(i * 37 + 11);
    return data;
}

void BM_GenerateECCandCRC_512(benchmark::State& state) {
    std::vector<u8> data = Sector();
    for (auto _ : state) {
        SectorEccCrc check = GenerateECCandCRC_512(data.data());
        benchmark::DoNotOptimize(check);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512);
}
BENCHMARK(BM_GenerateECCandCRC_512);

void BM_PutSectorCheck(benchmark::State& state) {
    std::vector<u8> data = Sector();
    u8 out[kSectorCheckBytes];
    for (auto _ : state) {
        PutSectorCheck(data.data(), out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512);
}
BENCHMARK(BM_PutSectorCheck);

}  // namespace

BENCHMARK_MAIN();
