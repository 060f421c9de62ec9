// The streamed path's own duties: how much of the host's stream it loads and
// reports consumed, what a stop request gives, and that draining the rest of
// a window leaves the host's window alone.
#include "DebugPrint.h"
#include "FastFixture.h"
#include "LeftOutScheme.h"

namespace fastpath {
namespace {

constexpr u64 kStreamPage = 512;
constexpr u64 kPreload = 0x2000;

class StreamedPath : public FastFixture {
protected:
    void StartStreamed(u32 imageBlocks) {
        MakeImage(imageBlocks);
        SelectOnly(0, imageBlocks);
        Host().SetStreaming(true);
        Start(Generation::kStreamed, LeftOutScheme::kId);
        Host().SetCurrentOperation(kHostProgram);
    }
    u64 LoadedPages() { return Fpga().Stats().massStoragePages; }
};

// After a seek the block RAM holds 0x2000 bytes of the stream; each block
// needs 64 x 2112 = 135,168 bytes, so the first block loads
// (135,168 - 8,192) / 512 = 248 pages and each further one 264.
TEST_F(StreamedPath, StreamAccountingAfterASeek) {
    struct Case {
        u32 first;
        u32 count;
        u64 pages;
    };
    const Case cases[] = {{1, 1, 248}, {1, 2, 248 + 264}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Fresh();
        StartStreamed(3);
        ASSERT_EQ(Host().StreamPosition(), 0u);  // the window starts elsewhere: a seek
        const u64 position = u64(c.first) * kBlockBytes;
        const u64 before = LoadedPages();
        EXPECT_EQ(Program(c.first, c.count, true), 0);
        EXPECT_TRUE(DebugHas("StdNand::PV_KT: runnning Seek\n"));
        EXPECT_EQ(LoadedPages() - before, c.pages);
        EXPECT_EQ(Host().StreamConsumed(), position + kStreamPage * c.pages);
        EXPECT_EQ(c.pages * kStreamPage + kPreload, u64(c.count) * kBlockBytes);
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            for (u32 b = c.first; b < c.first + c.count; ++b) EXPECT_TRUE(DeviceBlockHolds(s, b, b)) << s << " " << b;
        }
        EXPECT_TRUE(TakeReports().empty());
    }
}

// A stop request is the operation's stop, before the first block as between
// blocks. The run was the first since power-up, so it still consumes its
// whole window from the stream, into a buffer of its own: the host's window
// is left as it was.
TEST_F(StreamedPath, StopIsReportedAsAStopAndTheWindowIsDrained) {
    struct Case {
        const char* what;
        u32 checksBeforeStop;  // host stop checks that still answer no
        u32 blocksProgrammed;
    };
    const Case cases[] = {
        {"stop before the first block", 0, 0},
        {"stop at the second block", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        StartStreamed(3);
        Host().SetStopAfter(Host().SysEvtChkCount() + c.checksBeforeStop + 1);
        std::unique_ptr<Window> window = ImageWindow(0, 2, true);
        const std::vector<u8> asGiven = window->bytes;
        EXPECT_EQ(Engine().Program(window->info), 1);
        EXPECT_TRUE(window->bytes == asGiven);
        EXPECT_TRUE(DebugHas("- Calc CRC"));
        EXPECT_EQ(Host().StreamConsumed(), 2 * u64(kBlockBytes) - kPreload);
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            for (u32 b = 0; b < 2; ++b) {
                if (b < c.blocksProgrammed) {
                    EXPECT_TRUE(DeviceBlockHolds(s, b, b)) << s << " " << b;
                } else {
                    EXPECT_TRUE(DeviceBlockErased(s, b)) << s << " " << b;
                }
            }
        }
    }
}

// The stream holds every block of the window, selected or not: a block the
// host leaves out is passed over in the stream, and the blocks after it get
// their own bytes.
TEST_F(StreamedPath, BlocksTheHostLeavesOutKeepTheStreamInStep) {
    StartStreamed(3);
    SelectOnly(1, 2);
    EXPECT_EQ(Program(0, 3, true), 0);
    Host().SetCurrentOperation(kHostVerify);
    EXPECT_EQ(Verify(0, 3, true), 0);
    EXPECT_TRUE(TakeReports().empty());
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        EXPECT_TRUE(DeviceBlockErased(s, 0)) << s;
        EXPECT_TRUE(DeviceBlockHolds(s, 1, 1)) << s;
        EXPECT_TRUE(DeviceBlockHolds(s, 2, 2)) << s;
    }
    EXPECT_EQ(Host().StreamConsumed(), 3 * u64(kBlockBytes) - kPreload);
}

// A scheme with per-socket pages that leaves the engine's one-page window
// untouched cannot run on the stream; the run stops with the engine's error
// and gives the window's buffer back.
TEST_F(StreamedPath, PerSocketSchemeThatIgnoresItsPageWindowStops) {
    StartStreamed(1);
    LeftOut().pages = {{{0, 1}, 0x4}};
    LeftOut().fillEnginePage = false;
    const size_t liveBefore = Host().LiveAllocations();
    try {
        Program(0, 1, true);
        ADD_FAILURE() << "no error";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.message, "KT not compatible with this BBM\n");
    }
    EXPECT_EQ(Host().LiveAllocations(), liveBefore);
}

}  // namespace
}  // namespace fastpath
