// Throughput of the BCH-4 spare code over GF(2^14): one 521-byte message,
// and a whole 2048 + 64-byte page of four sectors (message bytes per second).
#include <benchmark/benchmark.h>

#include <vector>

#include "Bch4SpareCode.h"

namespace {

void BM_Bch4SpareSector(benchmark::State& state) {
    std::vector<u8> message(Bch4SpareCode::kMessageBytes);
    for (u32 i = 0; i < message.size(); ++i) message[i] = u8(i * 37 + 11);
    u8 parity[Bch4SpareCode::kParityBytes];
    for (auto _ : state) {
        Bch4SpareCode::Encode(message.data(), parity);
        benchmark::DoNotOptimize(parity);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Bch4SpareCode::kMessageBytes);
}
BENCHMARK(BM_Bch4SpareSector);

void BM_Bch4SparePage(benchmark::State& state) {
    std::vector<u8> page(2048 + 64, 0xFF);
    for (u32 i = 0; i < 2048; ++i) page[i] = u8(i * 37 + 11);
    for (auto _ : state) {
        Bch4SpareCode::EncodePage(page.data(), 2048, page.data() + 2048, 64);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4 * Bch4SpareCode::kMessageBytes);
}
BENCHMARK(BM_Bch4SparePage);

}  // namespace

BENCHMARK_MAIN();
