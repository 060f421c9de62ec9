// How fast the Reed-Solomon encoder divides: MB/s of message bytes for the
// 528-byte sector code (GF(2^10), eight symbols over 512 bytes), six symbols
// over 520 bytes, and a GF(2^9) code fed as packed 9-bit symbols.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "ReedSolomonEcc10.h"

namespace {

constexpr ReedSolomonTables<10, 6> kGf10R6 = MakeReedSolomonTables<10, 6>(BinaryGaloisField(10, 0x409), 0);
constexpr ReedSolomonTables<9, 8> kGf9R8 = MakeReedSolomonTables<9, 8>(BinaryGaloisField(9, 0x211), 1);

std::vector<u8> Message(size_t bytes) {
    std::vector<u8> data(bytes);
    std::mt19937 random(1);
    for (auto& b : data) b = u8(random());
    return data;
}

void Ecc10_512(benchmark::State& state) {
    const std::vector<u8> data = Message(512);
    u8 parity[10];
    for (auto _ : state) {
        ReedSolomonEcc10::Encode(data.data(), parity);
        benchmark::DoNotOptimize(parity);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 512);
}

template <unsigned B, unsigned R>
void Run(benchmark::State& state, const ReedSolomonTables<B, R>& code, size_t bytes, ReedSolomon::Feed feed) {
    const std::vector<u8> data = Message(bytes);
    u8 parity[ReedSolomon::ParityBytes(B, R)];
    for (auto _ : state) {
        ReedSolomon::Encode(code, data.data(), u32(bytes), parity, feed);
        benchmark::DoNotOptimize(parity);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void Gf10R6_520(benchmark::State& s) { Run(s, kGf10R6, 520, ReedSolomon::Feed::Bytes); }
void Gf9R8_Packed_512(benchmark::State& s) { Run(s, kGf9R8, 512, ReedSolomon::Feed::PackedBit0First); }

}  // namespace

BENCHMARK(Ecc10_512);
BENCHMARK(Gf10R6_520);
BENCHMARK(Gf9R8_Packed_512);
BENCHMARK_MAIN();
