// How fast the FPGA model answers: gang accesses per second of the plain data
// paths (the standard-path program and verify) and pages per second of the
// page engine, on four sockets. Counters also give the simulated time per
// page, which is what the same sequence takes on the board.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "RegAccess.h"
#include "SimProgrammer.h"

namespace {

constexpr u32 kPageBytes = sim::NandDevice::kPageBytes;
// 4096 rows, so a row number fits the two row bytes that Address and EngineAddress send.
constexpr u32 kRows = 64 * 64;  // the pages of the first 64 blocks

// One simulated programmer with the hardware API bound to its host. Benchmarks build it before
// their timed loop, so power-up and pin setup stay out of the figures.
class Bench {
public:
    Bench() {
        _STI__AddMallocInfo();
        m_sim.reset(new sim::SimProgrammer());
        LM_Phapi::LMRegisterAPI(&m_sim->Host());
        m_api = NANDHardwareAPI::CreateObj();
        m_api->Initialize(&m_sim->Host(), true);
        m_api->InitPins(PIN_CE, PIN_FPGA_WE, PIN_FPGA_RE, PIN_FPGA_ALE, PIN_FPGA_CLE);
        sim::HostStub& host = m_sim->Host();
        host.Supply1Set(330, 0);
        host.Supply3Set(300, 0);
        host.Supply2Set(800, 1);
        host.PinLevelSet(PIN_WP, 1, 0, 0);
        host.DutOutputsEnable(1);
        m_api->PinSet(PIN_CE, PIN_LOW);
        m_page.resize(kPageBytes);
        for (u32 i = 0; i < kPageBytes; ++i) m_page[i] = u8(i * 13 + 7);
    }
    // The API object goes first, since it was initialised with the host that m_sim owns.
    ~Bench() {
        m_api->DeleteObj();
        m_sim.reset();
    }

    // CLE is high only around this one write, so the devices latch the byte as a command and the
    // bytes after it as address or data.
    void Command(u8 command) {
        m_api->SetCLE(true);
        m_api->GangWrite(command);
        m_api->SetCLE(false);
    }
    // Four cycles, low byte first: column, then row. The four equal arguments send all sockets to
    // the same page; row 300 (0x12C) goes out as 0x2C, then 0x01.
    void Address(u32 column, u32 row) {
        m_api->AddrWriteSet(u8(column), u8(column), u8(column), u8(column));
        m_api->AddrWriteSet(u8(column >> 8), u8(column >> 8), u8(column >> 8), u8(column >> 8));
        m_api->AddrWriteSet(u8(row), u8(row), u8(row), u8(row));
        m_api->AddrWriteSet(u8(row >> 8), u8(row >> 8), u8(row >> 8), u8(row >> 8));
    }
    // Polls the NAND status (0x70) until ready bit 6 matches on the gang. It leaves the compare
    // registers set for that bit and the devices in status output, so a caller that reads data
    // next must undo both.
    void WaitReady() {
        IoWrite16(m_sim->Host().CompareDataPortGet(), 0x40);
        IoWrite16(m_sim->Host().CompareMaskPortGet(), u16(~0x40));
        Command(0x70);
        // A nonzero read means a mismatch, so polling goes on; after 3000 reads it returns without
        // reporting anything.
        for (int i = 0; i < 3000 && m_api->GangRead(); ++i) IoSpin(10);
    }
    void InitEngine() {
        NAND_API_PARMS parms{kPageBytes, 4, 8, 0, true, 0};
        m_api->SM_InitNandParameters(&parms);
        m_api->SM_Clear();
        m_api->SM_SetSwitchMask(2, 1);
        IoWrite16(m_sim->Host().CompareMaskPortGet(), 0xFF00);
    }
    // The multiplication copies a row byte into all four byte lanes of a word: row 300 gives
    // 0x2C2C2C2C and 0x01010101. The column words stay 0, so transfers start at the beginning of
    // the page.
    void EngineAddress(u32 row, bool bank) {
        const u32 words[5] = {0, 0, (row & 0xFF) * 0x01010101u, ((row >> 8) & 0xFF) * 0x01010101u, 0};
        m_api->SM_SetNandAddr(words, bank);
    }

    std::unique_ptr<sim::SimProgrammer> m_sim;
    NANDHardwareAPI* m_api = nullptr;
    std::vector<u8> m_page;
};

// Page data of the standard program path: one gang write per byte.
void BM_GangDataWrites(benchmark::State& state) {
    Bench bench;
    u32 row = 0;
    for (auto _ : state) {
        bench.Command(0x80);
        bench.Address(0, row);
        bench.m_api->DataWriteBuff8(bench.m_page.data(), kPageBytes);
        bench.Command(0x10);
        bench.WaitReady();
        row = (row + 1) % kRows;
    }
    state.SetItemsProcessed(state.iterations() * kPageBytes);
}
BENCHMARK(BM_GangDataWrites)->Unit(benchmark::kMillisecond);

// The standard verify: a compare-data write and a gang read per byte, two
// FPGA accesses each.
void BM_GangCompareReads(benchmark::State& state) {
    Bench bench;
    // Page 0 is programmed once, untimed, so that the loop has matching data to verify.
    bench.Command(0x80);
    bench.Address(0, 0);
    bench.m_api->DataWriteBuff8(bench.m_page.data(), kPageBytes);
    bench.Command(0x10);
    bench.WaitReady();
    u16 miss = 0;
    for (auto _ : state) {
        bench.Command(0x00);
        bench.Address(0, 0);
        bench.Command(0x30);
        bench.WaitReady();
        // Takes the devices from status output back to page data; without it the reads would
        // return the status byte.
        bench.Command(0x00);
        // WaitReady left only bit 6 compared; this mask brings all eight data bits back into the
        // comparison.
        IoWrite16(bench.m_sim->Host().CompareMaskPortGet(), 0xFF00);
        miss = u16(miss | bench.m_api->DataCompareBuff8(bench.m_page.data(), kPageBytes));
    }
    if (miss) state.SkipWithError("verify miscompared");
    state.SetItemsProcessed(state.iterations() * kPageBytes * 2);
}
BENCHMARK(BM_GangCompareReads)->Unit(benchmark::kMillisecond);

// The two buffer banks alternate: a pass loads its page into one bank, collects the result of the
// page started by the pass before, and only then starts its own.
void BM_PageEnginePrograms(benchmark::State& state) {
    Bench bench;
    bench.InitEngine();
    const u64 startNs = bench.m_sim->Clock().NowNs();
    u32 row = 0;
    bool bank = false;
    for (auto _ : state) {
        bench.EngineAddress(row, bank);
        bench.m_api->CopyData2BRAM(bench.m_page.data(), bank, kPageBytes);
        if (bench.m_api->SM_ProgData_GetResult()) state.SkipWithError("program failed");
        bench.m_api->SM_DataWriteBuff8(kPageBytes, bank);
        row = (row + 1) % kRows;
        bank = !bank;
    }
    // The last page started in the loop is still to be collected; doing so before the clock is
    // read counts its time too.
    bench.m_api->SM_ProgData_GetResult();
    state.SetItemsProcessed(state.iterations());
    // Nanoseconds to microseconds, then per page: 2,000,000 ns over 10 pages gives 200.
    state.counters["sim_us_per_page"] =
        double(bench.m_sim->Clock().NowNs() - startNs) / 1000.0 / double(state.iterations());
}
BENCHMARK(BM_PageEnginePrograms)->Unit(benchmark::kMicrosecond);

void BM_PageEngineCompares(benchmark::State& state) {
    Bench bench;
    bench.InitEngine();
    bench.EngineAddress(0, false);
    bench.m_api->CopyData2BRAM(bench.m_page.data(), false, kPageBytes);
    // Puts the reference page into row 0 through the engine; its result is collected before
    // startNs is taken, so the programming is not counted.
    bench.m_api->SM_DataWriteBuff8(kPageBytes, false);
    bench.m_api->SM_ProgData_GetResult();
    const u64 startNs = bench.m_sim->Clock().NowNs();
    bool bank = false;
    for (auto _ : state) {
        bench.EngineAddress(0, bank);
        bench.m_api->CopyData2BRAM(bench.m_page.data(), bank, kPageBytes);
        // Reports on the compare started by the previous pass, so a mismatch shows up one pass
        // late.
        if (bench.m_api->SM_VerData_GetResult()) state.SkipWithError("compare failed");
        bench.m_api->SM_DataCompareBuff8(kPageBytes, bank, true);
        bank = !bank;
    }
    bench.m_api->SM_VerData_GetResult();
    state.SetItemsProcessed(state.iterations());
    state.counters["sim_us_per_page"] =
        double(bench.m_sim->Clock().NowNs() - startNs) / 1000.0 / double(state.iterations());
}
BENCHMARK(BM_PageEngineCompares)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
