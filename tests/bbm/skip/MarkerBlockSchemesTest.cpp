// The skip schemes over one image block more than plain skip: the MTK 6516
// writer (238) with its marker block on the last device block, and "Skip
// With ReedSolomonECC" (242); and the skip with a fixed block 0 (254).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DebugPrint.h"
#include "SchemeFixture.h"

namespace {

std::vector<u32> BlockRun(u32 first, u32 count) {
    std::vector<u32> blocks;
    for (u32 b = first; b < first + count; ++b) blocks.push_back(b);
    return blocks;
}

class MarkerBlock : public bbmtest::SchemeFixture {
protected:
    // The page the scheme hands socket index `socket` for image block
    // `block`, page `page`, over a window of that one block.
    std::vector<u8> Page(u32 block, u32 page, int socket, BadBlockMgr::DATA_MODE_E* modeOut = nullptr) {
        auto window = ImageWindow(block, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, window->info);
        if (modeOut) *modeOut = mode;
        const u8* at = data[mode == BadBlockMgr::DATA_MODE_SHARED ? 0 : socket];
        return at ? std::vector<u8>(at, at + PageBytes()) : std::vector<u8>();
    }
    // The marker page as the target expects it: the text and its zero, one
    // zero spare byte at `zeroAt`, every other byte 0xFF.
    std::vector<u8> MarkerPage(u32 zeroAt) {
        std::vector<u8> page(PageBytes(), 0xFF);
        const char text[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
        std::memcpy(page.data(), text, 41);
        page[zeroAt] = 0x00;
        return page;
    }
    std::vector<u32> FailedMasks() {
        std::vector<u32> masks;
        for (const auto& r : Host().SocketFailReports()) masks.push_back(r.mask);
        return masks;
    }
};

// ---------------------------------------------------------------- scheme 238

TEST_F(MarkerBlock, MarkerBlockIsTheLastImageBlockOnTheLastDeviceBlock) {
    BuildInitialized(238);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1005u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1005u);
    EXPECT_TRUE(Host().GetBlockFlag(1, 1004));
    EXPECT_EQ(Host().CommitBlockFlagsCount(), 1u);
    EXPECT_EQ(Scheme()->NeedBBMStyleErase(), 1);
    EXPECT_FALSE(PowerUp({{3, 4}, {}, {}, {}}));
    EXPECT_EQ(Translate(1004), (std::array<u32, 4>{1023, 1023, 1023, 1023}));
    EXPECT_EQ(Translate(3), (std::array<u32, 4>{5, 3, 3, 3}));
    EXPECT_EQ(Translate(1003), (std::array<u32, 4>{1005, 1003, 1003, 1003}));
}

TEST_F(MarkerBlock, MarkerPagesByteForByte) {
    struct Case {
        const char* what;
        bool present;
        u32 position;
        u32 zeroAt;
    };
    const Case cases[] = {
        {"0x0FFFFFFF", true, 0x0FFFFFFF, 2096},
        {"5", true, 5, 2058},
        {"0", true, 0, 2048},
        {"31, the last spare word pair", true, 31, 2110},
        {"absent: the default position", false, 0, 2096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.present)
            Host().SetSetting("BB: mark position", c.position);
        else
            Host().RemoveSetting("BB: mark position");
        BuildInitialized(238);
        EXPECT_FALSE(PowerUp({}));
        for (u32 page : {0u, 1u, 60u, 62u}) {
            SCOPED_TRACE(page);
            BadBlockMgr::DATA_MODE_E mode;
            EXPECT_EQ(Page(1004, page, 0, &mode), MarkerPage(c.zeroAt));
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
        }
        for (u32 page : {2u, 30u, 59u, 61u}) EXPECT_EQ(Page(1004, page, 0), std::vector<u8>(PageBytes(), 0xFF));
    }
}

TEST_F(MarkerBlock, ListPageHoldsEachSocketsBadBlocksBigEndian) {
    BuildInitialized(238);
    // Before the bad blocks are known the last page is the image's.
    std::vector<u8> before = Page(1004, 63, 0);
    EXPECT_EQ(before[0], bbmtest::SchemeFixture::PagePattern(1004, 63)[0]);
    EXPECT_EQ(before[2], bbmtest::SchemeFixture::PagePattern(1004, 63)[2]);

    EXPECT_FALSE(PowerUp({{7, 300}, {}, {}, {}}));
    BadBlockMgr::DATA_MODE_E mode;
    std::vector<u8> list = Page(1004, 63, 0, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    std::vector<u8> expected(PageBytes(), 0x00);
    const u8 head[] = {0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x01, 0x2C};
    std::memcpy(expected.data(), head, sizeof head);
    EXPECT_EQ(list, expected);
    EXPECT_EQ(Page(1004, 63, 1), std::vector<u8>(PageBytes(), 0x00));

    // The next device in the socket has fewer bad blocks: only its own show.
    EXPECT_FALSE(PowerUp({{300}, {}, {}, {}}));
    std::vector<u8> next(PageBytes(), 0x00);
    next[2] = 0x01;
    next[3] = 0x2C;
    EXPECT_EQ(Page(1004, 63, 0), next);
}

TEST_F(MarkerBlock, OtherBlocksServeTheImage) {
    BuildInitialized(238);
    EXPECT_FALSE(PowerUp({}));
    std::vector<u8> page = Page(1003, 0, 0);
    EXPECT_EQ(page[0], bbmtest::SchemeFixture::PagePattern(1003, 0)[0]);
    EXPECT_EQ(page[1], bbmtest::SchemeFixture::PagePattern(1003, 0)[1]);
}

// A mark position past the spare area would write beyond the page buffer.
TEST_F(MarkerBlock, MarkPositionBeyondTheSpareAreaIsRefused) {
    for (u32 position : {32u, 1000u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(position);
        Host().SetSetting("BB: mark position", position);
        BadBlockMgr* scheme = Build(238);
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "BB: mark position " + std::to_string(position) + " lies beyond the spare area");
        EXPECT_EQ(e.file, "..\\BBMgr_MTK_Android_NAND_6516");
        EXPECT_EQ(Host().CommitBlockFlagsCount(), 0u);
    }
}

// The erase through the translation would erase a bad marker block, and
// image block 1003 would share it when 20 bad blocks lie below it.
TEST_F(MarkerBlock, SocketsThatCannotHoldTheMarkerBlockFailAlone) {
    struct Case {
        const char* what;
        std::vector<u32> bad;  // on socket index 2
        bool fails;
        const char* line;
    };
    const Case cases[] = {
        {"last block bad", {1023}, true, "Marker block 1023 is bad on Skt2"},
        {"20 bad blocks below it", BlockRun(100, 20), true, "Not enough good blocks below the marker block on Skt2"},
        {"19 bad blocks below it", BlockRun(100, 19), false, nullptr},
        {"next-to-last block bad", {1022}, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        BuildInitialized(238);
        Host().ClearEventLog();
        const size_t before = Host().SocketFailReports().size();
        EXPECT_FALSE(PowerUp({{}, {}, c.bad, {}}));
        const auto& reports = Host().SocketFailReports();
        ASSERT_EQ(reports.size(), before + (c.fails ? 1 : 0));
        if (!c.fails) {
            EXPECT_LT(Translate(1003)[2], 1023u);
            continue;
        }
        EXPECT_EQ(reports.back().mask, 0x04);
        EXPECT_EQ(reports.back().op, AlgorithmTypes::READ);
        EXPECT_EQ(Host().EventLog().back(), c.line);
    }
}

TEST_F(MarkerBlock, LayoutsThatCannotFitAreRefusedBeforeAnyFlagChanges) {
    struct Case {
        const char* what;
        u32 maxBad, imgBlocks, pagesPerBlock;
    };
    const Case cases[] = {
        {"no room for the marker block", 0, 1024, 64},
        {"a list longer than a page", 600, 1024, 64},
        {"three pages a block", 20, 1024, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.maxBad = c.maxBad;
        geometry.imgBlocks = c.imgBlocks;
        geometry.pagesPerBlock = c.pagesPerBlock;
        BadBlockMgr* scheme = Build(238);
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(Host().CommitBlockFlagsCount(), 0u);
    }
}

TEST_F(MarkerBlock, PageBuffersComeFromTheHost) {
    BadBlockMgr* scheme = Build(238);
    Host().SetMemAllocFailAt(3);
    sim::HostException e = Raised([&] { scheme->Initialize(); });
    Host().SetMemAllocFailAt(0);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Not enough memory for the marker block pages");
    // The two it got go back when the scheme is destroyed (the fixture checks).
}

TEST_F(MarkerBlock, Traces) {
    BuildInitialized(238);
    EXPECT_TRUE(TraceHas("BBMgr_MTK6516::Initialize\n"));
    sim::DebugPrint::Clear();
    EXPECT_FALSE(PowerUp({}));
    EXPECT_TRUE(TraceHas("MARK = RE-MARK BAD BLOCK MECHANISM IS ENABLED!!\n"));
    EXPECT_TRUE(TraceHas("m_bSetBBTable = 1\n"));
    sim::DebugPrint::Clear();
    DestroyScheme();
    EXPECT_EQ(sim::DebugPrint::Text(), "BBMgr_MTK6516: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

// ---------------------------------------------------------------- scheme 242

TEST_F(MarkerBlock, ReedSolomonNameSkipsOneBlockMoreWithImageData) {
    BuildInitialized(242);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1005u);
    EXPECT_EQ(Scheme()->NeedBBMStyleErase(), 0);
    EXPECT_FALSE(PowerUp({{}, BlockRun(10, 19), {}, {}}));
    EXPECT_TRUE(Host().SocketFailReports().empty());
    EXPECT_EQ(Translate(1004), (std::array<u32, 4>{1004, 1023, 1004, 1004}));
    std::vector<u8> page = Page(1004, 63, 0);
    EXPECT_EQ(page[0], bbmtest::SchemeFixture::PagePattern(1004, 63)[0]);
    EXPECT_EQ(page[2], bbmtest::SchemeFixture::PagePattern(1004, 63)[2]);
}

// With the allowed 20 bad blocks the last image block has no good block:
// that socket fails at power-up instead of the whole job stopping later.
TEST_F(MarkerBlock, ReedSolomonNameFailsOnlyTheSocketThatCannotHoldTheImage) {
    BuildInitialized(242);
    Host().ClearEventLog();
    EXPECT_FALSE(PowerUp({{}, {}, BlockRun(10, 20), {}}));
    EXPECT_EQ(FailedMasks(), (std::vector<u32>{0x04}));
    EXPECT_EQ(Host().EventLog().back(), "Not enough good blocks on Skt2");
    EXPECT_EQ(Host().SocketFailReports().back().op, AlgorithmTypes::READ);
    // The other sockets are translated as ever; the failed one is left out.
    std::array<u32, 4> last = Translate(1004);
    EXPECT_EQ(last[0], 1004u);
    EXPECT_EQ(last[3], 1004u);
}

// Only a job that programs the block that needs the extra good block fails
// the socket: an image that ends before it, or a host selection that leaves
// it out, is served on every socket. The same holds for the image block
// before the marker block of 238.
TEST_F(MarkerBlock, ExtraBlockChecksJudgeTheBlocksTheJobPrograms) {
    struct Case {
        const char* what;
        u32 id, imageBlocks;
        std::vector<u32> deselected;
        bool fails;
    };
    const Case cases[] = {
        {"242, image of 1,005 blocks", 242, 1005, {}, true},
        {"242, image of 1,004 blocks", 242, 1004, {}, false},
        {"242, last image block not selected", 242, 1024, {1004}, false},
        {"238, image block before the marker block not selected", 238, 1024, {1003}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        Host().SetAllBlockFlags(1, true);
        for (u32 b : c.deselected) Host().SetBlockFlag(1, b, false);
        geometry.imgBlocks = c.imageBlocks;
        BuildInitialized(c.id);
        const size_t before = Host().SocketFailReports().size();
        EXPECT_FALSE(PowerUp({{}, {}, BlockRun(10, 20), {}}));
        EXPECT_EQ(Host().SocketFailReports().size() - before, c.fails ? 1u : 0u);
        DestroyScheme();
    }
}

TEST_F(MarkerBlock, ReedSolomonNameRefusalsAndTraces) {
    geometry.maxBad = 0;
    BadBlockMgr* scheme = Build(242);
    sim::HostException e = Raised([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "1025 image blocks do not fit on 1024 device blocks");

    geometry.maxBad = 20;
    BuildInitialized(242);
    EXPECT_TRUE(TraceHas("BBMgr_Skip_With_Hamming_ECC::Initialize\n"));
    EXPECT_FALSE(PowerUp({}));
    EXPECT_TRUE(TraceHas("m_bSetBBTable = 0\n"));
    sim::DebugPrint::Clear();
    DestroyScheme();
    EXPECT_EQ(sim::DebugPrint::Text(), "BBMgr_MTK6516: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

// ---------------------------------------------------------------- scheme 254

TEST_F(MarkerBlock, CheckImageFixesBlockZeroAndErasesThroughTheTranslation) {
    BuildInitialized(254);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(Scheme()->NeedBBMStyleErase(), 1);
    EXPECT_FALSE(PowerUp({{}, {}, {3}, {}}));
    EXPECT_EQ(Translate(0), (std::array<u32, 4>{0, 0, 0, 0}));
    EXPECT_EQ(Translate(3), (std::array<u32, 4>{3, 3, 4, 3}));
}

// The erase through the translation does not spare bad blocks, so a bad
// block 0 would be erased and programmed: the socket fails instead.
TEST_F(MarkerBlock, CheckImageFailsASocketWhoseBlockZeroIsBad) {
    struct Case {
        const char* what;
        u32 areaStart, areaSize;
    };
    const Case cases[] = {{"no required area", 0, 0}, {"required area from block 0", 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        Host().SetSetting("Required good block area: Start block", c.areaStart);
        Host().SetSetting("Required good block area: Number of blocks", c.areaSize);
        BuildInitialized(254);
        Host().ClearEventLog();
        const size_t before = Host().SocketFailReports().size();
        EXPECT_FALSE(PowerUp({{}, {0}, {}, {}}));
        ASSERT_EQ(Host().SocketFailReports().size(), before + 1);
        EXPECT_EQ(Host().SocketFailReports().back().mask, 0x02);
        EXPECT_EQ(Host().EventLog().back(), "Block 0 is bad on Skt3");
        // Logical 1 still counts the bad block 0 as skipped.
        EXPECT_EQ(Translate(1)[1], 2u);
    }
}

TEST_F(MarkerBlock, CheckImageRaisesWithItsOwnFileAndTrace) {
    BuildInitialized(254);
    EXPECT_FALSE(PowerUp({{}, {}, {}, {1019, 1020, 1021, 1022, 1023}}));
    Host().SetSocketActive(3, false);
    sim::HostException e = Raised([&] { Translate(1019); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(e.file, "..\\BBMgr_Skip_with_Check_image_ECC");
    sim::DebugPrint::Clear();
    DestroyScheme();
    EXPECT_EQ(sim::DebugPrint::Text(), "BBMgr_Skip_with_Check_image_ECC: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

}  // namespace
