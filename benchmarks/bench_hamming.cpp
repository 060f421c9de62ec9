// How fast the shared Hamming code runs on the host: MB/s of data coded for
// each packing the schemes use. EccGen3 on 512-byte sectors is the figure the
// speed goal names; the counter `bytes_per_second` is that rate. Instructions
// per byte come from callgrind (run this program under
// `valgrind --tool=callgrind` with a short --benchmark_min_time and divide
// EccGen3's inclusive instructions by its calls x 512).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "NandHammingEcc.h"

namespace {

std::vector<u8> RandomBytes(u32 bytes, u32 seed) {
    std::mt19937 rng(seed);
    std::vector<u8> data(bytes);
    for (u8& b : data) b = u8(rng());
    return data;
}

// A page's worth of sectors, so the data comes from the cache as it does
// when a scheme codes the page it builds.
constexpr u32 kSectors = 4;

void BM_EccGen3_512(benchmark::State& state) {
    std::vector<u8> data = RandomBytes(512 * kSectors, 1);
    u32 sector = 0;
    for (auto _ : state) {
        EccGen3(data.data() + 512 * sector, false);
        benchmark::DoNotOptimize(ecc_gen);
        sector = (sector + 1) % kSectors;
    }
    state.SetBytesProcessed(state.iterations() * 512);
}
BENCHMARK(BM_EccGen3_512);

void BM_MakeEcc512(benchmark::State& state) {
    std::vector<u8> data = RandomBytes(512 * kSectors, 2);
    u32 sector = 0;
    for (auto _ : state) {
        make_ecc_512(data.data() + 512 * sector);
        benchmark::DoNotOptimize(ecc_gen);
        sector = (sector + 1) % kSectors;
    }
    state.SetBytesProcessed(state.iterations() * 512);
}
BENCHMARK(BM_MakeEcc512);

void BM_Hamming256(benchmark::State& state) {
    std::vector<u8> data = RandomBytes(256 * kSectors, 3);
    u32 sector = 0;
    for (auto _ : state) {
        u8 out[3];
        NandHammingEcc(data.data() + 256 * sector, 256).Pack3(out, true);
        benchmark::DoNotOptimize(out);
        sector = (sector + 1) % kSectors;
    }
    state.SetBytesProcessed(state.iterations() * 256);
}
BENCHMARK(BM_Hamming256);

void BM_YaffsEcc(benchmark::State& state) {
    std::vector<u8> data = RandomBytes(512, 4);
    for (auto _ : state) {
        u8 out[16];
        yaffs_ECCCalculate(data.data(), data.data() + 256, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * 512);
}
BENCHMARK(BM_YaffsEcc);

void BM_EccGenIMI6B(benchmark::State& state) {
    std::vector<u8> bytes = RandomBytes(512, 5);
    std::vector<u16> words(256);
    std::memcpy(words.data(), bytes.data(), 512);
    for (auto _ : state) {
        u8 out[16];
        EccGen_IMI6B(words.data(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * 512);
}
BENCHMARK(BM_EccGenIMI6B);

}  // namespace

BENCHMARK_MAIN();
