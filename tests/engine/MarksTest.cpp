// Writing onto bad blocks, one socket at a time: the marks the scheme asks
// for, the zero fill of initial bad blocks (at the first Program and during
// the scan) and the fixed mark pattern.
#include <gtest/gtest.h>

#include <vector>

#include "DebugPrint.h"
#include "EngineFixture.h"
#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "NandDevice.h"

namespace enginetest {
namespace {

constexpr u32 kPages = 64;

class Marks : public EngineFixture {
protected:
    sim::NandDevice& Device(int socket) { return *Sim().Device(socket); }
    std::vector<u8> Page(int socket, u32 block, u32 page) {
        std::vector<u8> bytes(2112);
        Device(socket).PageRead(block * kPages + page, bytes.data());
        return bytes;
    }
    bool Erased(int socket, u32 block, u32 page) { return Device(socket).PageErased(block * kPages + page); }
    u32 Stored(int socket) { return Device(socket).StoredPages(); }
    void PowerUpWithMarks(std::vector<u32> socket1Blocks, int markPages) {
        EngineTestScheme::config.markRequest = MARK_REQUEST_WRITE;
        EngineTestScheme::config.blocksToMark[1] = socket1Blocks;
        EngineTestScheme::config.markPages = markPages;
        EngineTestScheme::config.markPageFill = 0x00;
        Initialize();
        Engine().PowerUp();
    }
};

TEST_F(Marks, NewBadBlocksGetTheSchemesMarkPageOnTheirSocketOnly) {
    Device(1).MarkFactoryBad(3);
    PowerUpWithMarks({5, 3}, 2);
    const u32 storedBefore[MAX_SOCKETS] = {Stored(0), Stored(1), Stored(2), Stored(3)};
    const u32 programsOfBlock3 = Device(1).ProgramCount(3 * kPages);
    sim::DebugPrint::Clear();
    Engine().WriteNewBadBlocks();

    EXPECT_EQ(Page(1, 5, 0), std::vector<u8>(2112, 0x00));
    EXPECT_EQ(Page(1, 5, 1), std::vector<u8>(2112, 0x00));
    EXPECT_TRUE(Erased(1, 5, 2));
    EXPECT_EQ(Stored(1), storedBefore[1] + 2);
    for (int s : {0, 2, 3}) EXPECT_EQ(Stored(s), storedBefore[s]) << s;
    // Its mark was found at power-up: not written again.
    EXPECT_EQ(Device(1).ProgramCount(3 * kPages), programsOfBlock3);
    EXPECT_NE(sim::DebugPrint::Text().find("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:DUT1-5, "),
              std::string::npos);
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0xF);  // the others were only held out
    EXPECT_TRUE(Host().SocketFailReports().empty());
}

TEST_F(Marks, EntriesOutsideTheDeviceOrBlockAddressNoOtherBlock) {
    // Block 2000 would wrap onto block 976 of the 1024 (2000 x 64 rows past
    // the 65536-row device), block 1024 onto block 0; 66 mark pages would
    // run into the next block.
    PowerUpWithMarks({2000, 1024, 8}, 66);
    const u32 storedBefore = Stored(1);
    Engine().WriteNewBadBlocks();
    for (u32 p = 0; p < kPages; ++p) {
        ASSERT_EQ(Page(1, 8, p), std::vector<u8>(2112, 0x00)) << p;
        ASSERT_TRUE(Erased(1, 976, p)) << p;
        ASSERT_TRUE(Erased(1, 0, p)) << p;
    }
    EXPECT_TRUE(Erased(1, 9, 0));
    EXPECT_EQ(Stored(1), storedBefore + kPages);
}

TEST_F(Marks, NoMarkPagesWritesNothing) {
    PowerUpWithMarks({5}, 0);
    const u32 storedBefore = Stored(1);
    const u64 resetsBefore = Device(1).Stats().resets;
    Engine().WriteNewBadBlocks();
    EXPECT_EQ(Stored(1), storedBefore);
    EXPECT_EQ(Device(1).Stats().resets, resetsBefore + 2);  // the device is still reset before and after
}

TEST_F(Marks, ZeroFillOfInitialBadBlocks) {
    Device(0).MarkFactoryBad(9);
    Device(2).MarkFactoryBad(9, 1);
    Initialize();
    Engine().PowerUp();
    Engine().FillBadBlock();
    for (int s : {0, 2}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Page(s, 9, 0), std::vector<u8>(2112, 0x00));
        EXPECT_EQ(Page(s, 9, 1), std::vector<u8>(2112, 0x00));
        EXPECT_TRUE(Erased(s, 9, 2));
    }
    for (int s : {1, 3}) EXPECT_TRUE(Erased(s, 9, 0) && Erased(s, 9, 1)) << s;
}

TEST_F(Marks, ZeroFillDuringTheScan) {
    Host().SetSetting("Fill00 to Initial BB", 1);
    Device(3).MarkFactoryBad(40);
    Initialize();
    EXPECT_TRUE(Engine().m_bFill00InitialBB);
    Engine().PowerUp();
    EXPECT_EQ(Page(3, 40, 0), std::vector<u8>(2112, 0x00));
    EXPECT_EQ(Page(3, 40, 1), std::vector<u8>(2112, 0x00));
    for (int s : {0, 1, 2}) EXPECT_TRUE(Erased(s, 40, 0)) << s;
    const std::vector<Reported> expected = {{0x8, 40}};
    EXPECT_EQ(Scheme().reported, expected);
}

TEST_F(Marks, FixedMarkPatternOnEveryPageOfInitialBadBlocks) {
    Device(1).MarkFactoryBad(12);
    Initialize();
    Engine().PowerUp();
    Engine().MarkBadBlock();
    std::vector<u8> pattern(2112, 0xFF);
    for (u32 at : {2053u, 2069u, 2085u, 2101u}) pattern[at] = 0x00;  // byte 5 of each spare quarter
    for (u32 p = 1; p < kPages; ++p) ASSERT_EQ(Page(1, 12, p), pattern) << p;
    pattern[2048] = 0x00;  // page 0 keeps its factory mark
    EXPECT_EQ(Page(1, 12, 0), pattern);
    for (int s : {0, 2, 3}) EXPECT_TRUE(Erased(s, 12, 5)) << s;

    Engine().m_MainSize = 512;
    const sim::HostException e = Raised([&] { Engine().MarkBadBlock(); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "MarkBadBlock() can only run with large page device!");
    Engine().m_MainSize = 2048;
}

TEST_F(Marks, ZeroFillCanEraseTheBlockFirst) {
    // The erase is addressed with the row bytes only (the wrong block would
    // be erased if the column bytes went first), and the fill waits for it.
    EngineTestScheme::config.eraseBeforeFill = 1;
    Device(2).MarkFactoryBad(17);
    std::vector<u8> data(2112, 0x33);
    Device(2).PageLoad(17 * kPages + 5, data.data());
    Device(2).PageLoad(18 * kPages + 5, data.data());
    Initialize();
    Engine().PowerUp();
    // The first Program drives chip enable low before the fill.
    Engine().m_NandAPI_p->PinSet(PIN_CE, PIN_LOW);
    Engine().FillBadBlock();
    EXPECT_EQ(Device(2).Stats().erases, 1u);
    // The erase takes longer than a page program's polls: the healthy socket stays.
    EXPECT_TRUE(Host().SocketFailReports().empty());
    EXPECT_TRUE(Erased(2, 17, 5));
    EXPECT_FALSE(Erased(2, 18, 5));
    EXPECT_EQ(Page(2, 17, 0), std::vector<u8>(2112, 0x00));
    EXPECT_EQ(Page(2, 17, 1), std::vector<u8>(2112, 0x00));
}

TEST_F(Marks, SingleSocketPageProgramDoesNotReportItsBusyWait) {
    Initialize();
    Engine().PowerUp();
    Device(1).SetHang(sim::NandDevice::kHangProgram);
    std::vector<u8> zeros(2112, 0x00);
    u32 dieBlocks[MAX_SOCKETS] = {30, 30, 30, 30};
    EXPECT_EQ(Engine().PageProgramDut(1, 30, dieBlocks, 0, zeros.data(), 2112), 0);
    EXPECT_TRUE(Host().SocketFailReports().empty());
    EXPECT_TRUE(Erased(0, 30, 0));
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0xF);
    // A stop request before the data goes out.
    Host().SetStopAfter(Host().SysEvtChkCount() + 1);
    EXPECT_EQ(Engine().PageProgramDut(0, 30, dieBlocks, 0, zeros.data(), 2112), int(OP_ABORTED));
    EXPECT_TRUE(Erased(0, 30, 0));
}

}  // namespace
}  // namespace enginetest
