// The engine on the simulated programmer: a standard (plain data path) FPGA
// with a device in each of the four sockets, the module's services started
// afresh, the engine built by the device's creation function and initialised
// with the test's settings. Helpers build an image, windows over it, the
// host's block selection, and read the devices back.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngineBench.h"
#include "HYN_H27U1G8F2BTR_K219_TSOP48.h"
#include "NandDevice.h"
#include "SteeredScheme.h"

namespace operationstest {

constexpr u32 kPages = HYN_H27U1G8F2BTR_K219_TSOP48::kPagesPerBlock;
constexpr u32 kPageBytes = HYN_H27U1G8F2BTR_K219_TSOP48::kPageBytes;
constexpr u32 kBlockBytes = HYN_H27U1G8F2BTR_K219_TSOP48::kBlockBytes;
constexpr u32 kMainBytes = 2048;

// Schemes by "Bad block handling type".
constexpr u32 kNone = 0;
constexpr u32 kSkip = 1;

using support::Window;

// Its helpers are public so that tables of cases can drive it.
class EngineFixture : public ::testing::Test, public support::EngineBench {
public:
    EngineFixture();

    // Builds the engine under scheme `id` and runs Initialize; the engine is
    // this device's, or the one `build` makes (on a test record) when given.
    void Start(u32 schemeId, const std::function<StdNand*()>& build = nullptr);
    void PowerUp() { Engine().PowerUp(); }
    void PowerDown() { Engine().PowerDown(); }

    // An image of `blocks` blocks: every main byte names its block, page and
    // position; the spare area is all ones, so the marks are clean.
    void MakeImage(u32 blocks);
    // A window over the image's blocks [first, first + count) (ImageWindow of
    // the bench), or over a zeroed buffer of that size (for reads).
    std::unique_ptr<Window> EmptyWindow(u32 first, u32 count);

    int Program(u32 first, u32 count);
    int Verify(u32 first, u32 count);
    // Reads blocks [first, first + count) of one socket (the others held out
    // through the host), as a job host does.
    std::vector<u8> ReadSocket(int socket, u32 first, u32 count, int* result);

    // Only blocks [first, first + count) selected for `kind` (0 erase, 1 program).
    void SelectOnly(int kind, u32 first, u32 count) { SelectBlocksOnly(kind, first, count); }

    bool DevicePageMatchesImage(int socket, u32 deviceBlock, u32 imageBlock, u32 page);
    // The skip scheme's device block for `logical`: the logical-th good block
    // of the socket, counted from block 0.
    static u32 NthGoodBlock(const std::vector<u32>& bad, u32 logical);

    // Socket-fail reports made since the last call.
    std::vector<sim::SocketFailReport> TakeReports() { return NewSocketFailReports(); }
    // Event-log lines containing `text`.
    bool EventLogHas(const std::string& text) const { return EventLogCount(text) > 0; }
    int EventLogCount(const std::string& text) const { return EventLogLinesWith(text); }
};

}  // namespace operationstest
