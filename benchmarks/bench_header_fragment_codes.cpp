// How fast the header-copy schemes code their pages: MB/s of fragment bytes
// for the 16-bit fragment code (parity and odd-byte offsets) and the 4-bit
// BCH parity of a 528-byte fragment fed least significant bit first.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BBMgr_ICERA.h"
#include "BBMgr_ICERA_4bitECC.h"

namespace {

std::vector<u8> Fragment() {
    std::vector<u8> data(528);
    std::mt19937 random(1);
    for (auto& b : data) b = u8(random());
    return data;
}

void FragmentCode16(benchmark::State& state) {
    const std::vector<u8> data = Fragment();
    for (auto _ : state) benchmark::DoNotOptimize(BBMgr_ICERA::mphalnand_ECCCalculate(data.data(), 528));
    state.SetBytesProcessed(int64_t(state.iterations()) * 528);
}

void FragmentBch4(benchmark::State& state) {
    const std::vector<u8> data = Fragment();
    u32 parity[2];
    for (auto _ : state) {
        BBMgr_ICERA_4bitECC::CalculateParity(data.data(), 528, parity);
        benchmark::DoNotOptimize(parity);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 528);
}

}  // namespace

BENCHMARK(FragmentCode16);
BENCHMARK(FragmentBch4);
BENCHMARK_MAIN();
