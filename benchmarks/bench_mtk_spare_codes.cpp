// Throughput of the MediaTek spare-area codes: each code over its own sector
// size, and both spare layouts over a whole 2048 + 64-byte page, in bytes of
// main data coded per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "MtkSpareCodes.h"

namespace {

std::vector<u8> Data(size_t bytes) {
    std::vector<u8> data(bytes);
    for (size_t i = 0; i < bytes; ++i) data[i] = u8(i * 131 + 17);
    return data;
}

void BM_GetECCVal(benchmark::State& state) {
    auto data = Data(512);
    u8 out[4];
    for (auto _ : state) {
        MtkSpareCodes::GetECCVal(data.data(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512);
}
BENCHMARK(BM_GetECCVal);

void BM_make_ecc_256_ECC2(benchmark::State& state) {
    auto data = Data(256);
    u8 out[3];
    for (auto _ : state) {
        MtkSpareCodes::make_ecc_256_ECC2(out, data.data());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 256);
}
BENCHMARK(BM_make_ecc_256_ECC2);

void BM_make_ecc_8_ECC2(benchmark::State& state) {
    auto data = Data(8);
    u8 out[2];
    for (auto _ : state) {
        MtkSpareCodes::make_ecc_8_ECC2(out, data.data());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 8);
}
BENCHMARK(BM_make_ecc_8_ECC2);

const MtkSpareCodes::PageShape kPage{2048, 2048, 64};

void BM_SpareLayout1Page(benchmark::State& state) {
    auto page = Data(2048 + 64);
    for (auto _ : state) {
        MtkSpareCodes::SetSpareAreaValues(kPage, page.data(), page.data() + 2048, false, 0);
        benchmark::DoNotOptimize(page.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2048);
}
BENCHMARK(BM_SpareLayout1Page);

void BM_SpareLayout2Page(benchmark::State& state) {
    auto page = Data(2048 + 64);
    for (auto _ : state) {
        MtkSpareCodes::SetSpareAreaValues_Ver2(kPage, page.data(), page.data() + 2048, false);
        benchmark::DoNotOptimize(page.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2048);
}
BENCHMARK(BM_SpareLayout2Page);

void BM_TrainingTableCodePage(benchmark::State& state) {
    auto page = Data(2048 + 64);
    for (auto _ : state) {
        MtkSpareCodes::UpdateECCLargeBlk(page.data(), page.data() + 2048);
        benchmark::DoNotOptimize(page.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2048);
}
BENCHMARK(BM_TrainingTableCodePage);

}  // namespace

BENCHMARK_MAIN();
