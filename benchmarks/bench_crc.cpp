// How fast the CRC routine runs: MB/s of message bytes for the 16-bit
// list-page model over a 2,020-byte page body and a reflected 32-bit model
// over 2,048 bytes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Crc.h"

namespace {

constexpr Crc kListCrc(Crc::Model{16, 0x8005, 0x4F4E, false, false, 0});
constexpr Crc kCrc32(Crc::Model{32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF});

std::vector<u8> Message(size_t bytes) {
    std::vector<u8> data(bytes);
    std::mt19937 random(1);
    for (auto& b : data) b = u8(random());
    return data;
}

void Run(benchmark::State& state, const Crc& crc, size_t bytes) {
    const std::vector<u8> data = Message(bytes);
    for (auto _ : state) {
        u32 value = crc.Compute(data.data(), u32(bytes));
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void Crc16List_2020(benchmark::State& s) { Run(s, kListCrc, 2020); }
void Crc32Reflected_2048(benchmark::State& s) { Run(s, kCrc32, 2048); }

}  // namespace

BENCHMARK(Crc16List_2020);
BENCHMARK(Crc32Reflected_2048);
BENCHMARK_MAIN();
