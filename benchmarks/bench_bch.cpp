// How fast the BCH encoder divides: MB/s of message bytes for the codes in
// use (8- and 4-bit correction over 512 bytes in GF(2^13), 4-bit over 521
// bytes in GF(2^14), 16-bit over 2,080 bytes in GF(2^15)). Instructions per
// byte come from running one benchmark under callgrind with collection
// switched on for BchEncoder::Feed only, e.g.
//   valgrind --tool=callgrind --toggle-collect='BchEncoder::Feed*' \
//       ./bench_bch --benchmark_filter=Gf13T8 --benchmark_min_time=0.01
// and dividing the collected instructions by iterations x bytes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BchCodes.h"
#include "BchEncoder.h"

namespace {

constexpr BchTables<1> kGf14T4 = MakeBchTables<1>(BchGenerator::FromField(14, 0x5803, 4));
constexpr BchTables<4> kGf15T16 = MakeBchTables<4>(BchGenerator::FromField(15, 0x8003, 16));

std::vector<u8> Message(size_t bytes) {
    std::vector<u8> data(bytes);
    std::mt19937 random(1);
    for (auto& b : data) b = u8(random());
    return data;
}

template <unsigned W, unsigned S>
void Run(benchmark::State& state, const BchTables<W, S>& tables, size_t bytes, BchEncoder::BitOrder order) {
    const std::vector<u8> data = Message(bytes);
    u8 parity[32];
    for (auto _ : state) {
        BchEncoder encoder(tables);
        encoder.Feed(data.data(), u32(bytes), BchEncoder::None, order);
        encoder.Finish(parity);
        benchmark::DoNotOptimize(parity);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void Gf13T4_512(benchmark::State& s) { Run(s, kBchGf13T4, 512, BchEncoder::MsbFirst); }
void Gf13T8_512(benchmark::State& s) { Run(s, kBchGf13T8, 512, BchEncoder::MsbFirst); }
void Gf14T4_521(benchmark::State& s) { Run(s, kGf14T4, 521, BchEncoder::MsbFirst); }
void Gf15T16_2080(benchmark::State& s) { Run(s, kGf15T16, 2080, BchEncoder::MsbFirst); }
void Gf15T16_2080_Bit0First(benchmark::State& s) { Run(s, kGf15T16, 2080, BchEncoder::LsbFirst); }

}  // namespace

BENCHMARK(Gf13T4_512);
BENCHMARK(Gf13T8_512);
BENCHMARK(Gf14T4_521);
BENCHMARK(Gf15T16_2080);
BENCHMARK(Gf15T16_2080_Bit0First);
BENCHMARK_MAIN();
