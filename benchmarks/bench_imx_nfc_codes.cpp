// How fast the controller sector codes run on the host: MB/s of sector data
// coded by the MX31-kind Hamming code and the two MX51-kind BCH codes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Imx51NfcBch.h"
#include "Mx31NfcHamming.h"

namespace {

std::vector<u8> RandomBytes(u32 bytes) {
    std::mt19937 rng(3);
    std::vector<u8> data(bytes);
    for (u8& b : data) b = u8(rng());
    return data;
}

void BM_MakeEcc512Byte(benchmark::State& state) {
    const std::vector<u8> data = RandomBytes(512);
    for (auto _ : state) benchmark::DoNotOptimize(make_ecc_512byte(data.data()));
    state.SetBytesProcessed(state.iterations() * 512);
}
BENCHMARK(BM_MakeEcc512Byte);

void BM_BchMx51T8(benchmark::State& state) {
    const std::vector<u8> data = RandomBytes(524);
    u8 ecc[16];
    for (auto _ : state) {
        ECC_Skip_MX51_14BYTE(data.data(), ecc);
        benchmark::DoNotOptimize(ecc);
    }
    state.SetBytesProcessed(state.iterations() * 524);
}
BENCHMARK(BM_BchMx51T8);

void BM_BchImx51T4(benchmark::State& state) {
    const std::vector<u8> data = RandomBytes(520);
    u8 ecc[8];
    for (auto _ : state) {
        ECC_Skip_iMX51_8BYTE(data.data(), ecc);
        benchmark::DoNotOptimize(ecc);
    }
    state.SetBytesProcessed(state.iterations() * 520);
}
BENCHMARK(BM_BchImx51T4);

}  // namespace

BENCHMARK_MAIN();
