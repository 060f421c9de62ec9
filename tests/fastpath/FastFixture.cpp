/*
 * Runs erase, blank check, program and verify jobs on a chosen FPGA generation and collects what
 * can be compared between runs: step results, socket-fail reports and device contents. RunJob does
 * this from a new programmer to the final Stop, so no engine is left for the caller afterwards.
 * Tests that drive the steps themselves call Start first, because Program and Verify need a
 * powered-up engine, and MakeImage before either of them.
 */
#include "FastFixture.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "DebugPrint.h"
#include "LeftOutScheme.h"

namespace fastpath {

const char* GenerationName(Generation generation) {
    switch (generation) {
    case Generation::kStandard: return "standard";
    case Generation::kAccelerated: return "accelerated";
    case Generation::kStreamed: return "streamed";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& out, const Report& r) {
    // Returns the stream to decimal at the end, or later numbers printed to it would come out in
    // hex.
    return out << "{op " << r.op << ", sockets 0x" << std::hex << r.sockets << ", address 0x" << r.address
               << std::dec << "}";
}

namespace {

// The shift separates neighbouring 512-byte stretches, which column * 5 alone would make equal.
// Block 1, page 1 gives 38 at column 0 and 31 + 7 + 2560 + 1 = 2599, stored as 39, at column 512.
u8 ImagePattern(u32 block, u32 page, u32 column) { return u8(block * 31 + page * 7 + column * 5 + (column >> 9)); }

}  // namespace

FastFixture::FastFixture() {
    NewProgrammer();
    LeftOut() = {};
    sim::DebugPrint::Clear();
}

FastFixture::~FastFixture() { Stop(); }

void FastFixture::Start(Generation generation, u32 schemeId) {
    Sim().SetFpgaGeneration(generation);
    Host().SetSetting("Bad block handling type", schemeId);
    StartServices();
    RegisterSchemes(&LeftOutScheme::Register);
    // Leaves Start when creation fails, before Engine() is used below.
    ASSERT_NO_FATAL_FAILURE(CreateEngine());
    Engine().Initialize();
    Engine().PowerUp();
}

void FastFixture::MakeImage(u32 blocks) { EngineBench::MakeImage(blocks, &ImagePattern); }

int FastFixture::Program(u32 first, u32 count, bool stream) {
    std::unique_ptr<Window> w = ImageWindow(first, count, stream);
    return Engine().Program(w->info);
}

int FastFixture::Verify(u32 first, u32 count, bool stream) {
    std::unique_ptr<Window> w = ImageWindow(first, count, stream);
    return Engine().Verify(w->info);
}

bool FastFixture::DeviceBlockHolds(int socket, u32 deviceBlock, u32 imageBlock) {
    for (u32 p = 0; p < kPages; ++p) {
        if (std::memcmp(DevicePage(socket, deviceBlock, p).data(), ImagePage(imageBlock, p), kPageBytes) != 0) {
            return false;
        }
    }
    return true;
}

bool FastFixture::DeviceBlockErased(int socket, u32 deviceBlock) {
    for (u32 p = 0; p < kPages; ++p) {
        if (!Device(socket).PageErased(deviceBlock * kPages + p)) return false;
    }
    return true;
}

std::vector<Report> FastFixture::TakeReports() {
    std::vector<Report> fresh;
    for (const sim::SocketFailReport& r : NewSocketFailReports()) {
        // Keeps the four socket bits of the mask and drops the detail, so reports compare by
        // operation, sockets and address alone.
        fresh.push_back(Report{int(r.op), u32(r.mask & 0x0F), r.address});
    }
    return fresh;
}

void FastFixture::Fresh() {
    // The old engine is stopped while the programmer it runs on still exists.
    Stop();
    NewProgrammer();
    LeftOut() = {};
    sim::DebugPrint::Clear();
}

// windowBlocks must not be 0, or the window loops would never advance. dumpBlocks sets how many
// blocks of each device are copied into the outcome, independently of how many are programmed.
JobOutcome FastFixture::RunJob(Generation generation, bool streamWindows, const JobFaults& faults, u32 blocks,
                               u32 windowBlocks, u32 dumpBlocks) {
    Fresh();
    // Factory marks have to be on the devices before Start, whose power-up comes before any job
    // step.
    for (const auto& bad : faults.factoryBad) {
        for (u32 block : bad.second) Device(bad.first).MarkFactoryBad(block);
    }
    for (const auto& f : faults.failProgram) Device(f.first).FailProgramOn(f.second);
    for (const auto& f : faults.failErase) Device(f.first).FailEraseOn(f.second);
    MakeImage(blocks);
    Host().SetStreaming(streamWindows);
    SelectOnly(0, blocks);
    JobOutcome outcome;
    Start(generation);

    outcome.results.emplace_back("erase", Engine().Erase());
    outcome.results.emplace_back("blank", Engine().BlankCheck());
    // Read faults start once the blank check has seen erased devices.
    for (int socket : faults.flipEveryPage) {
        for (u32 b = 0; b < dumpBlocks; ++b) {
            for (u32 p = 0; p < kPages; ++p) Device(socket).AddReadFlip(b, p, 100, 0x01);
        }
    }
    Host().SetCurrentOperation(kHostProgramWithVerify);
    // The stop is counted from now, since erase and blank check may have used up checks already:
    // with 50 counted, a value of 3 stops after 53. Zero means no stop.
    if (faults.stopInProgram) Host().SetStopAfter(Host().SysEvtChkCount() + faults.stopInProgram);
    int result = 0;
    // Five blocks in windows of two go out as 2, 2 and 1. The first nonzero result ends the loop
    // and becomes the step's result.
    for (u32 first = 0; result == 0 && first < blocks; first += windowBlocks) {
        result = Program(first, std::min(windowBlocks, blocks - first), streamWindows);
    }
    outcome.results.emplace_back("program", result);
    // After a failed program there is no verify entry, so the results hold three steps instead of
    // four.
    if (result == 0) {
        Host().SetCurrentOperation(kHostVerify);
        for (u32 first = 0; result == 0 && first < blocks; first += windowBlocks) {
            result = Verify(first, std::min(windowBlocks, blocks - first), streamWindows);
        }
        outcome.results.emplace_back("verify", result);
    }
    // Powering down comes before the reports are taken, so that any it makes are included.
    Engine().PowerDown();
    outcome.reports = TakeReports();

    outcome.contents.resize(MAX_SOCKETS);
    // Pages are appended in device order, so block b, page p of a socket starts at byte (b *
    // kPages + p) * kPageBytes.
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        for (u32 b = 0; b < dumpBlocks; ++b) {
            for (u32 p = 0; p < kPages; ++p) {
                std::vector<u8> page = DevicePage(s, b, p);
                outcome.contents[s].insert(outcome.contents[s].end(), page.begin(), page.end());
            }
        }
    }
    Stop();
    return outcome;
}

}  // namespace fastpath
