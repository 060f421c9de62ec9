// How fast the word-pair Hamming packing and the 53-bit page code run: MB/s
// of sector bytes (512 bytes a call).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BchEncoder.h"
#include "WordPairHammingEcc.h"

namespace {

// Being constexpr, the tables are built by the compiler, so their set-up never enters the timed
// loop.
constexpr BchTables<1> kCode53 = MakeBchTables<1>(BchGenerator::FromHex("3CF650C4FC8BFD"));

std::vector<u8> Sector() {
    std::vector<u8> data(512);
    // The fixed seed gives both benchmarks the same bytes on each run, which keeps their figures
    // comparable.
    std::mt19937 random(1);
    for (auto& b : data) b = u8(random());
    return data;
}

void WordPairHamming(benchmark::State& state) {
    const std::vector<u8> data = Sector();
    u8 out[3];
    for (auto _ : state) {
        WordPairHamming512(data.data(), out);
        // Without this the compiler could see that out is never read and drop the encoding.
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512);
}
BENCHMARK(WordPairHamming);

void PocketMoryCode53(benchmark::State& state) {
    const std::vector<u8> data = Sector();
    // 53 check bits take at least seven bytes.
    u8 out[8];
    for (auto _ : state) {
        BchEncoder::Encode(kCode53, data.data(), 512, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512);
}
BENCHMARK(PocketMoryCode53);

}  // namespace

BENCHMARK_MAIN();
