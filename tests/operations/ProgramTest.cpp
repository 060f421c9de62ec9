// Program, verify, read, erase and blank check of the standard path over four
// sockets on the simulated programmer, and the first Program's own work.
#include <algorithm>
#include <cstring>

#include "EngineFixture.h"

namespace operationstest {
namespace {

using AT = AlgorithmTypes;

// Factory bad blocks per socket index.
// (The skip scheme refuses a socket whose block 0 is bad.)
const std::array<std::vector<u32>, MAX_SOCKETS> kBad = {{{2}, {}, {1, 5}, {3, 4}}};

class ProgramTest : public EngineFixture {
protected:
    void MarkBad(const std::array<std::vector<u32>, MAX_SOCKETS>& bad) {
        for (int s = 0; s < MAX_SOCKETS; ++s)
            for (u32 b : bad[s]) Device(s).MarkFactoryBad(b);
    }
    // A job's usual selection: a few image blocks to erase and program.
    void SelectImage(u32 blocks) {
        SelectOnly(0, 0, blocks + 4);
        SelectOnly(1, 0, blocks);
    }
};

TEST_F(ProgramTest, SkipJobPlacesTheImageAroundEachSocketsBadBlocks) {
    MarkBad(kBad);
    Start(kSkip);
    MakeImage(8);
    SelectImage(8);
    PowerUp();
    ASSERT_EQ(Engine().Erase(), OP_PASS);
    // A bad block is spared on the socket it is bad on: its mark survives.
    EXPECT_EQ(DevicePage(2, 1, 0)[kMainBytes], 0x00);
    EXPECT_EQ(DevicePage(3, 4, 0)[kMainBytes], 0x00);
    ASSERT_EQ(Engine().BlankCheck(), OP_PASS);
    ASSERT_EQ(Program(0, 8), OP_PASS);

    for (int s = 0; s < MAX_SOCKETS; ++s) {
        SCOPED_TRACE(s);
        for (u32 b = 0; b < 8; ++b) {
            const u32 device = NthGoodBlock(kBad[s], b);
            for (u32 p = 0; p < kPages; p += 21) EXPECT_TRUE(DevicePageMatchesImage(s, device, b, p)) << b << "/" << p;
        }
        for (u32 b : kBad[s]) EXPECT_EQ(DevicePage(s, b, 0)[kMainBytes], 0x00) << "bad block written";
    }
    EXPECT_EQ(Verify(0, 8), OP_PASS);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        int result = -1;
        std::vector<u8> read = ReadSocket(s, 0, 8, &result);
        EXPECT_EQ(result, OP_PASS);
        EXPECT_TRUE(std::memcmp(read.data(), Image().data(), read.size()) == 0) << "socket " << s;
    }
    PowerDown();
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_FALSE(EventLogHas("Inconsistent Bad Block Info"));
    for (int s = 0; s < MAX_SOCKETS; ++s) EXPECT_TRUE(Device(s).PartialProgramViolations().empty());
}

// Scheme None erases and programs factory-bad blocks like any other. The
// model clears a bad block's mark when it is erased, and the image's clean
// spare area keeps it clear, so the power-down re-check finds the marks
// changed and fails those sockets.
TEST_F(ProgramTest, NoneSchemeWritesBadBlocksAndPowerDownReportsTheirMarksChanged) {
    MarkBad({{{2}, {}, {}, {2, 3}}});
    Start(kNone);
    MakeImage(4);
    SelectImage(4);
    PowerUp();
    ASSERT_EQ(Engine().Erase(), OP_PASS);
    ASSERT_EQ(Program(0, 4), OP_PASS);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        for (u32 b = 0; b < 4; ++b) EXPECT_TRUE(DevicePageMatchesImage(s, b, b, 0)) << s << "/" << b;
    EXPECT_EQ(Verify(0, 4), OP_PASS);
    EXPECT_TRUE(TakeReports().empty());
    PowerDown();
    EXPECT_TRUE(EventLogHas("Inconsistent Bad Block Info: Block 2 was 0x9, now it's 0x0"));
    EXPECT_TRUE(EventLogHas("Inconsistent Bad Block Info: Block 3 was 0x8, now it's 0x0"));
    std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].op, AT::READ);
    EXPECT_EQ(reports[0].mask, 0x09);
    EXPECT_EQ(reports[0].address, 0u);
}

TEST_F(ProgramTest, ProgramFailureFailsOnlyThatSocketWithThePageThatFailed) {
    Device(1).FailProgramOn(3);
    Start(kNone);
    MakeImage(6);
    SelectImage(6);
    PowerUp();
    ASSERT_EQ(Program(0, 6), OP_PASS);
    std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].op, AT::PROGRAM);
    EXPECT_EQ(reports[0].mask, 0x02);
    // Page 0's program failed; its status is read before page 1.
    EXPECT_EQ(reports[0].address, 3u << 12 | 0);
    EXPECT_EQ(reports[0].detail, 0xC0u);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        EXPECT_EQ(DevicePageMatchesImage(s, 5, 5, 63), s != 1) << "socket " << s;
    EXPECT_TRUE(DevicePageMatchesImage(1, 2, 2, 63));
}

TEST_F(ProgramTest, ProgramFailureOnEverySocketEndsWithProgramFail) {
    for (int s = 0; s < MAX_SOCKETS; ++s) Device(s).FailProgramOn(1);
    Start(kNone);
    MakeImage(3);
    SelectImage(3);
    PowerUp();
    EXPECT_EQ(Program(0, 3), OP_PROG_FAIL);
    std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 0x0F);
    EXPECT_EQ(reports[0].address, 1u << 12 | 0);
    EXPECT_TRUE(Device(0).PageErased(2 * kPages));
}

struct FreePageCase {
    const char* setting;
    std::vector<u32> skipped;  // pages of block 0 left unprogrammed
};

void PrintTo(const FreePageCase& c, std::ostream* os) { *os << c.setting; }

// Block 0's pages 10 and 60-63 are all ones in the image; block 1 ends with
// data after a free page 62.
class FreePageTest : public ProgramTest, public ::testing::WithParamInterface<FreePageCase> {};

TEST_P(FreePageTest, FreePagesAreNotProgrammed) {
    Host().SetSetting(GetParam().setting, 1);
    Start(kSkip);
    MakeImage(2);
    for (u32 p : {10u, 60u, 61u, 62u, 63u}) std::memset(ImagePage(0, p), 0xFF, kPageBytes);
    std::memset(ImagePage(1, 62), 0xFF, kPageBytes);
    SelectImage(2);
    PowerUp();
    ASSERT_EQ(Program(0, 2), OP_PASS);
    const std::vector<u32>& skipped = GetParam().skipped;
    for (u32 p = 0; p < kPages; ++p) {
        const bool skip = std::find(skipped.begin(), skipped.end(), p) != skipped.end();
        EXPECT_EQ(Device(2).ProgramCount(p), skip ? 0u : 1u) << "page " << p;
    }
    const bool bitmapOnly = std::string(GetParam().setting) == "Skip Free Pages";
    EXPECT_EQ(Device(2).ProgramCount(1 * kPages + 62), bitmapOnly ? 0u : 1u);
    EXPECT_EQ(Device(2).ProgramCount(1 * kPages + 63), 1u);
    EXPECT_EQ(Verify(0, 2), OP_PASS);
    EXPECT_TRUE(TakeReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Settings, FreePageTest,
                         ::testing::Values(FreePageCase{"Skip Free Pages", {10, 60, 61, 62, 63}},
                                           FreePageCase{"Skip Last Free Space", {60, 61, 62, 63}}),
                         [](const ::testing::TestParamInfo<FreePageCase>& info) {
                             return info.index == 0 ? std::string("SkipFreePages") : std::string("SkipLastFreeSpace");
                         });

// Read takes every block below the scheme's read count, selected or not.
TEST_F(ProgramTest, ReadIgnoresTheHostsBlockSelection) {
    Start(kSkip);
    MakeImage(3);
    SelectImage(3);
    PowerUp();
    ASSERT_EQ(Program(0, 3), OP_PASS);
    SelectOnly(1, 0, 0);
    int result = -1;
    std::vector<u8> read = ReadSocket(1, 0, 3, &result);
    EXPECT_EQ(result, OP_PASS);
    EXPECT_TRUE(std::memcmp(read.data(), Image().data(), read.size()) == 0);
}

// Blocks 1 and 3 hold data on their last page only ("Skip Free Pages" skips
// the rest), so that page's failing program is found by the next block's
// first check, or by the final status check after the last block.
TEST_F(ProgramTest, LastPageFailureIsReportedWithThatPage) {
    Host().SetSetting("Skip Free Pages", 1);
    Device(2).FailProgramOn(1);
    Device(0).FailProgramOn(3);
    Start(kNone);
    MakeImage(4);
    for (u32 b : {1u, 3u})
        for (u32 p = 0; p + 1 < kPages; ++p) std::memset(ImagePage(b, p), 0xFF, kPageBytes);
    SelectImage(4);
    PowerUp();
    ASSERT_EQ(Program(0, 4), OP_PASS);
    std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].mask, 0x04);
    EXPECT_EQ(reports[0].address, 1u << 12 | 63);
    EXPECT_EQ(reports[1].mask, 0x01);
    EXPECT_EQ(reports[1].address, 0u) << "the final status check reports address 0";
    EXPECT_EQ(Device(1).ProgramCount(1 * kPages + 0), 0u) << "free page skipped";
    EXPECT_TRUE(DevicePageMatchesImage(1, 1, 1, 63));
}

// A socket that sits out a page still has the previous page's status read.
TEST_F(ProgramTest, SocketSittingOutAPageHasThePreviousProgramChecked) {
    Steer().leftOut = {{{2, 1}, 0x04}, {{1, 5}, 0x01}};
    Device(2).FailProgramOn(2);
    Start(SteeredScheme::kSteeredId);
    MakeImage(3);
    SelectImage(3);
    PowerUp();
    ASSERT_EQ(Program(0, 3), OP_PASS);
    std::vector<sim::SocketFailReport> reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].op, AT::PROGRAM);
    EXPECT_EQ(reports[0].mask, 0x04);
    EXPECT_EQ(reports[0].address, 2u << 12 | 0);
    // Socket 0 sat out block 1's page 5 only; every socket is back for page 6.
    EXPECT_TRUE(Device(0).PageErased(1 * kPages + 5));
    for (int s = 1; s < MAX_SOCKETS; ++s) EXPECT_TRUE(DevicePageMatchesImage(s, 1, 1, 5)) << s;
    for (int s = 0; s < MAX_SOCKETS; ++s) EXPECT_TRUE(DevicePageMatchesImage(s, 1, 1, 6)) << s;
    EXPECT_EQ(Host().TakenOutMask(), 0);
}

TEST_F(ProgramTest, PerSocketPagesLandOnEverySocket) {
    Steer().perSocket = true;
    Start(SteeredScheme::kSteeredId);
    MakeImage(2);
    SelectImage(2);
    PowerUp();
    ASSERT_EQ(Program(0, 2), OP_PASS);
    for (int s = 0; s < MAX_SOCKETS; ++s)
        for (u32 p : {0u, 31u, 63u}) EXPECT_TRUE(DevicePageMatchesImage(s, 1, 1, p)) << s << "/" << p;
    EXPECT_EQ(Verify(0, 2), OP_PASS);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ProgramTest, HostStopRequestEndsTheOperation) {
    Start(kSkip);
    MakeImage(4);
    SelectImage(4);
    PowerUp();
    ASSERT_EQ(Program(0, 1), OP_PASS);
    // The next Program asks once per block: stop at the second block.
    Host().SetStopAfter(Host().SysEvtChkCount() + 2);
    EXPECT_EQ(Program(1, 3), OP_ABORTED);
    EXPECT_TRUE(DevicePageMatchesImage(0, 1, 1, 63));
    EXPECT_TRUE(Device(0).PageErased(2 * kPages));
    Host().SetStopAfter(Host().SysEvtChkCount() + 1);
    EXPECT_EQ(Verify(0, 2), OP_ABORTED);
    Host().SetStopAfter(Host().SysEvtChkCount() + 1);
    EXPECT_EQ(Engine().Erase(), OP_ABORTED);
    Host().SetStopAfter(Host().SysEvtChkCount() + 1);
    EXPECT_EQ(Engine().BlankCheck(), OP_ABORTED);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ProgramTest, ImageWithABadBlockMarkStopsTheJob) {
    Start(kSkip);
    MakeImage(3);
    ImagePage(1, 1)[kMainBytes] = 0x00;
    SelectImage(3);
    PowerUp();
    sim::HostException e = Raised([&] { Program(0, 3); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.file, "..\\stdnand");
    EXPECT_TRUE(EventLogHas("Datafile has invalid bad block mark: blk=1, page=1"));
    // What was written before stays.
    EXPECT_TRUE(DevicePageMatchesImage(3, 0, 0, 63));
    EXPECT_TRUE(Device(3).PageErased(1 * kPages + 1));
}

TEST_F(ProgramTest, MarkCheckOffProgramsTheMarkedPage) {
    Host().SetSetting("Check BB Marker In DataFile", 0);
    Start(kSkip);
    MakeImage(2);
    ImagePage(1, 0)[kMainBytes] = 0x00;
    SelectImage(2);
    PowerUp();
    EXPECT_EQ(Program(0, 2), OP_PASS);
    EXPECT_TRUE(DevicePageMatchesImage(0, 1, 1, 0));
}

TEST_F(ProgramTest, FirstProgramWritesTheMarksTheSchemeAsksFor) {
    Steer().markRequest = MARK_REQUEST_WRITE;
    Steer().markLists[2] = {7, 9};
    Steer().markLists[0] = {2};  // already marked at the factory: not written again
    Steer().markPages = 2;
    Device(0).MarkFactoryBad(2);
    Start(SteeredScheme::kSteeredId);
    MakeImage(2);
    SelectImage(2);
    PowerUp();
    ASSERT_EQ(Program(0, 1), OP_PASS);
    for (u32 b : {7u, 9u}) {
        for (u32 p : {0u, 1u}) {
            std::vector<u8> page = DevicePage(2, b, p);
            EXPECT_EQ(page[kMainBytes], 0x00) << b << "/" << p;
            EXPECT_EQ(page[0], 0xFF) << "rest of the mark page stays erased";
        }
        EXPECT_TRUE(Device(2).PageErased(b * kPages + 2));
        EXPECT_TRUE(Device(1).PageErased(b * kPages));
    }
    EXPECT_EQ(Device(0).ProgramCount(2 * kPages), 0u);
    // Only the first Program after power-up writes them.
    ASSERT_EQ(Program(1, 1), OP_PASS);
    EXPECT_EQ(Device(2).ProgramCount(7 * kPages), 1u);
}

struct FillCase {
    const char* what;
    const char* setting;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.setting; }

// Zero fill of the factory-bad blocks, asked for at the first Program or
// during the power-up scan: pages 0 and 1 of each bad block hold zeros on
// the sockets where the block is bad, nowhere else.
class ZeroFillTest : public ProgramTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ZeroFillTest, FillsTheBadBlocksMarkPagesOnTheirSocketsOnly) {
    Host().SetSetting(GetParam().setting, 1);
    Device(1).MarkFactoryBad(6);
    Device(3).MarkFactoryBad(8, 1);
    Start(kSkip);
    MakeImage(2);
    SelectImage(2);
    PowerUp();
    ASSERT_EQ(Program(0, 2), OP_PASS);
    struct Expect { int socket; u32 block; };
    for (const Expect& e : {Expect{1, 6}, Expect{3, 8}}) {
        for (u32 p : {0u, 1u}) {
            std::vector<u8> page = DevicePage(e.socket, e.block, p);
            for (u32 i = 0; i < kMainBytes; ++i) ASSERT_EQ(page[i], 0) << e.socket << "/" << e.block << "/" << p;
        }
        EXPECT_TRUE(Device(e.socket).PageErased(e.block * kPages + 2));
    }
    EXPECT_TRUE(Device(0).PageErased(6 * kPages));
    EXPECT_TRUE(Device(1).PageErased(8 * kPages));
    EXPECT_TRUE(TakeReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Settings, ZeroFillTest,
                         ::testing::Values(FillCase{"first Program", "Fill bad block with zero"},
                                           FillCase{"power-up scan", "Fill00 to Initial BB"}),
                         [](const ::testing::TestParamInfo<FillCase>& info) {
                             return info.index == 0 ? std::string("FillBadBlockWithZero")
                                                    : std::string("Fill00ToInitialBB");
                         });

// The scheme's block to program first is written and verified before the
// image, at its own device block, and the image pass leaves it alone; the
// host's data arrive in place (the window follows the host's pointer).
TEST_F(ProgramTest, PreProgrammedBlockIsWrittenFirstAndTakenOutOfTheImagePass) {
    Steer().preProgBlock = 2;
    Steer().preProgDevBlock = 900;
    Host().SetImageReadInPlace(true);
    Start(SteeredScheme::kSteeredId);
    MakeImage(4);
    SelectImage(4);
    PowerUp();
    ASSERT_EQ(Program(0, 4), OP_PASS);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        for (u32 p : {0u, 63u}) EXPECT_TRUE(DevicePageMatchesImage(s, 900, 2, p)) << s;
        EXPECT_TRUE(Device(s).PageErased(2 * kPages));
        EXPECT_TRUE(DevicePageMatchesImage(s, 3, 3, 0));
    }
    EXPECT_EQ(Host().BlocksFlagOff(1, 4), std::vector<u32>({2}));
    EXPECT_TRUE(TakeReports().empty());
    PowerDown();
    PowerUp();
    EXPECT_TRUE(Host().BlocksFlagOff(1, 4).empty()) << "power-up restores the host's selection";
}

// A scheme may name more blocks to program first at the first Program than it
// did at Initialize: each of them still gets the host's selection back at the
// next power-up.
TEST_F(ProgramTest, PreProgrammedBlocksBeyondTheInitializeCountAreRestoredToo) {
    Steer().preProgBlock = 2;
    Steer().preProgDevBlock = 900;
    Host().SetImageReadInPlace(true);
    Start(SteeredScheme::kSteeredId);
    MakeImage(8);
    SelectImage(8);
    Steer().preProgBlocks = {0, 1, 2, 3, 4, 5, 6, 7};
    PowerUp();
    ASSERT_EQ(Program(0, 8), OP_PASS);
    for (int s = 0; s < MAX_SOCKETS; ++s) EXPECT_TRUE(DevicePageMatchesImage(s, 907, 7, 0)) << s;
    EXPECT_EQ(Host().BlocksFlagOff(1, 8).size(), 8u);
    PowerDown();
    PowerUp();
    EXPECT_TRUE(Host().BlocksFlagOff(1, 8).empty()) << "power-up restores the host's selection";
}

}  // namespace
}  // namespace operationstest
