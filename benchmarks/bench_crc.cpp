// Throughput of the CRC routine (a reflected and a non-reflected 32-bit
// instance) and of the two 32-bit parity packings, in bytes coded per
// second: the list pages' 2,040- and 2,048-byte spans, a management page
// half and one 4-byte table address.
#include <benchmark/benchmark.h>

#include <vector>

#include "Crc.h"
#include "HammingWordPackings.h"

namespace {

constexpr Crc kReflected(CrcModel{32, 0x00011021, 0x80000000, true, 0});
constexpr Crc kBzip2(CrcModel{32, 0x04C11DB7, 0xFFFFFFFF, false, 0xFFFFFFFF});

template <class Code>
void Run(benchmark::State& state, u32 bytes, Code code) {
    std::vector<u8> buffer(bytes);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = u8(i * 131 + 17);
    for (auto _ : state) {
        benchmark::DoNotOptimize(code(buffer.data(), bytes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_CrcReflected2040(benchmark::State& state) {
    Run(state, 2040, [](const u8* d, u32 n) { return kReflected.Compute(d, n); });
}
void BM_CrcBzip2_2048(benchmark::State& state) {
    Run(state, 2048, [](const u8* d, u32 n) { return kBzip2.Compute(d, n); });
}
void BM_BitAddressCheckWord2048(benchmark::State& state) {
    Run(state, 2048, [](const u8* d, u32 n) { return BitAddressCheckWord(d, n); });
}
void BM_ManagementCodeWord128(benchmark::State& state) {
    Run(state, 128, [](const u8* d, u32 n) { return ManagementCodeWord(d, n); });
}
void BM_ManagementCodeWord4(benchmark::State& state) {
    Run(state, 4, [](const u8* d, u32 n) { return ManagementCodeWord(d, n); });
}

BENCHMARK(BM_CrcReflected2040);
BENCHMARK(BM_CrcBzip2_2048);
BENCHMARK(BM_BitAddressCheckWord2048);
BENCHMARK(BM_ManagementCodeWord128);
BENCHMARK(BM_ManagementCodeWord4);

}  // namespace

BENCHMARK_MAIN();
