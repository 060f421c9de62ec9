// How fast the HiFFS map page codes run: MB/s of sector bytes for writing a
// 512-byte map sector (entries, sum) and of tag bytes for the spare tag code.
#include <benchmark/benchmark.h>

#include <vector>

#include "HiFFSMapSector.h"
#include "HiFFSSpareTagCode.h"

namespace {

void MapSector_512(benchmark::State& state) {
    std::vector<u32> entries(122, HiFFSMapSector::kFree);
    std::vector<u8> sector(HiFFSMapSector::kSectorBytes);
    for (auto _ : state) {
        HiFFSMapSector::Write(sector.data(), 1, 0, entries.data(), u32(entries.size()));
        benchmark::DoNotOptimize(sector.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sector.size()));
}

void SpareTagCode_6(benchmark::State& state) {
    u8 tag[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    u8 code[3];
    for (auto _ : state) {
        HiFFSSpareTagCode(tag, code);
        benchmark::DoNotOptimize(code);
        tag[0]++;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 6);
}

}  // namespace

BENCHMARK(MapSector_512);
BENCHMARK(SpareTagCode_6);
BENCHMARK_MAIN();
