// Throughput of the MediaTek spare-area codes: each code over its own sector
// size, and the spare layouts and the training table code over a whole
// 2048 + 64-byte page, in bytes of main data coded per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "MtkSpareCodes.h"

namespace {

constexpr u32 kMain = 2048, kSpare = 64;
const MtkSpareCodes::PageShape kPage{kMain, kMain, kSpare};

// Runs `code` over a buffer of `bytes` data bytes (plus a spare area) and
// counts `bytes` per iteration.
template <class Code>
void Run(benchmark::State& state, u32 bytes, Code code) {
    std::vector<u8> buffer(bytes + kSpare);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = u8(i * 131 + 17);
    for (auto _ : state) {
        code(buffer.data(), buffer.data() + bytes);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_GetECCVal(benchmark::State& state) {
    Run(state, 512, [](const u8* data, u8* out) { MtkSpareCodes::GetECCVal(data, out); });
}
void BM_make_ecc_256_ECC2(benchmark::State& state) {
    Run(state, 256, [](const u8* data, u8* out) { MtkSpareCodes::make_ecc_256_ECC2(out, data); });
}
void BM_make_ecc_8_ECC2(benchmark::State& state) {
    Run(state, 8, [](const u8* data, u8* out) { MtkSpareCodes::make_ecc_8_ECC2(out, data); });
}
void BM_SpareLayout1Page(benchmark::State& state) {
    Run(state, kMain, [](const u8* main, u8* spare) { MtkSpareCodes::SetSpareAreaValues(kPage, main, spare, false, 0); });
}
void BM_SpareLayout2Page(benchmark::State& state) {
    Run(state, kMain, [](const u8* main, u8* spare) { MtkSpareCodes::SetSpareAreaValues_Ver2(kPage, main, spare, false); });
}
void BM_TrainingTableCodePage(benchmark::State& state) {
    Run(state, kMain, [](const u8* main, u8* spare) { MtkSpareCodes::UpdateECCLargeBlk(main, spare); });
}

BENCHMARK(BM_GetECCVal);
BENCHMARK(BM_make_ecc_256_ECC2);
BENCHMARK(BM_make_ecc_8_ECC2);
BENCHMARK(BM_SpareLayout1Page);
BENCHMARK(BM_SpareLayout2Page);
BENCHMARK(BM_TrainingTableCodePage);

}  // namespace

BENCHMARK_MAIN();
