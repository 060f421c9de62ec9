// The engine on the simulated programmer with a chosen FPGA generation and a
// device in each of the four sockets: the module's services started afresh,
// the engine built by the device's creation function, initialised with the
// test's settings and powered up. Helpers build an image, plain and streamed
// windows over it, run whole jobs and read the devices back.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EngineBench.h"
#include "HYN_H27U1G8F2BTR_K219_TSOP48.h"

namespace fastpath {

using Generation = support::EngineBench::Generation;

constexpr u32 kPages = HYN_H27U1G8F2BTR_K219_TSOP48::kPagesPerBlock;
constexpr u32 kPageBytes = HYN_H27U1G8F2BTR_K219_TSOP48::kPageBytes;
constexpr u32 kBlockBytes = HYN_H27U1G8F2BTR_K219_TSOP48::kBlockBytes;
constexpr u32 kMainBytes = 2048;

constexpr u32 kSchemeSkip = 1;

// Host current-operation codes.
constexpr u32 kHostProgram = 3;
constexpr u32 kHostVerify = 5;
constexpr u32 kHostProgramWithVerify = 10;

const char* GenerationName(Generation generation);

using support::Window;

// A socket-fail report as the tests compare it: the socket bits only (the
// page engine's timeout answer repeats them in the upper nibble).
struct Report {
    int op;
    u32 sockets;
    u32 address;
    bool operator==(const Report& o) const { return op == o.op && sockets == o.sockets && address == o.address; }
    bool operator<(const Report& o) const {
        return std::make_pair(op, std::make_pair(sockets, address)) <
               std::make_pair(o.op, std::make_pair(o.sockets, o.address));
    }
};
std::ostream& operator<<(std::ostream& out, const Report& r);

// Faults of one job, by socket index.
struct JobFaults {
    std::map<int, std::vector<u32>> factoryBad;
    std::map<int, u32> failProgram;
    std::map<int, u32> failErase;
    // A bit flipped on every page read from the socket once the blank check
    // has run (column 100, bit 0).
    std::set<int> flipEveryPage;
    // The host's stop request answers yes from this many checks into the program.
    u32 stopInProgram = 0;
};

// What one job did.
struct JobOutcome {
    std::vector<std::pair<std::string, int>> results;
    std::vector<Report> reports;
    // Every page of blocks below the dump limit, per socket.
    std::vector<std::vector<u8>> contents;
};

class FastFixture : public ::testing::Test, public support::EngineBench {
protected:
    FastFixture();
    ~FastFixture() override;

    // Builds the engine on `generation` under scheme `schemeId`, runs
    // Initialize and PowerUp. Settings set on the host before are seen.
    void Start(Generation generation, u32 schemeId = kSchemeSkip);
    // Destroys the engine; nothing of the host's or of the object pool may stay.
    void Stop() { DestroyEngine(); }
    // A new programmer in place of the old one (engine stopped first).
    void Fresh();

    // An image of `blocks` blocks whose every main byte depends on its block,
    // page and position; the spare area is all ones (clean marks).
    void MakeImage(u32 blocks);
    // Blocks [first, first + count) of the image (ImageWindow of the bench);
    // `stream` makes them a window of the host's image stream.
    int Program(u32 first, u32 count, bool stream = false);
    int Verify(u32 first, u32 count, bool stream = false);
    void SelectOnly(u32 first, u32 count) { SelectBlocksOnly(1, first, count); }

    bool DeviceBlockHolds(int socket, u32 deviceBlock, u32 imageBlock);
    bool DeviceBlockErased(int socket, u32 deviceBlock);

    // Reports made since the last call.
    std::vector<Report> TakeReports();
    bool DebugHas(const std::string& text) const { return TraceHas(text); }

    // A whole job on a fresh programmer: erase, blank check, program and
    // verify of an image of `blocks` blocks under the skip scheme, in windows
    // of `windowBlocks`; the devices' first `dumpBlocks` blocks are kept.
    JobOutcome RunJob(Generation generation, bool streamWindows, const JobFaults& faults, u32 blocks,
                      u32 windowBlocks, u32 dumpBlocks);
};

}  // namespace fastpath
