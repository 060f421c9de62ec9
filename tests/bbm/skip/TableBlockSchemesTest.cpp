// Schemes 53 and 72: the skip placement after one table block that lands on
// each socket's first good block and holds its bad-block table in every page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SchemeFixture.h"
#include "RaisedPlace.h"
#include "SocketPages.h"

namespace {

using skiptest::Bytes;

constexpr u32 kMode4 = 53, kMode5 = 72;

// The table page as the format states it, for a page of `bytes` bytes.
Bytes ExpectedTable(u32 id, const std::vector<u32>& bad, u32 bytes = 2112) {
    Bytes page(bytes, 0xFF);
    const char* header = id == kMode4 ? "NAND128MMODE4" : "NAND002GMODE5";
    std::memcpy(page.data(), header, 13);
    page[13] = 0x00;
    u32 at = 16;
    const u32 count = u32(bad.size()) + 1;
    page[at++] = u8(count);
    if (id == kMode5) page[at++] = u8(count >> 8);
    page[at++] = 0x00;
    page[at++] = 0x00;
    for (u32 b : bad) {
        page[at++] = u8(b);
        page[at++] = u8(b >> 8);
    }
    return page;
}

class TableBlockSchemes : public bbmtest::SchemeFixture {};

TEST_F(TableBlockSchemes, TablePageBytes) {
    for (u32 id : {kMode4, kMode5}) {
        SCOPED_TRACE(id);
        geometry.imgBlocks = 100;
        BadBlockMgr* scheme = BuildInitialized(id);
        ASSERT_EQ(scheme->NumBlocksProgGet(), 101u);
        ASSERT_EQ(scheme->NumBlocksReadGet(), 100u);
        ASSERT_FALSE(PowerUp({{5, 300}, {}}));
        auto window = ImageWindow(0, 100);
        for (u32 page : {0u, 1u, 63u}) {
            const auto pages = skiptest::SocketPages(scheme, 100, page, window->info, 2112);
            EXPECT_EQ(pages[0], ExpectedTable(id, {5, 300})) << page;
            EXPECT_EQ(pages[1], ExpectedTable(id, {})) << page;
        }
    }
    // The format's own figures.
    const Bytes mode4 = ExpectedTable(kMode4, {5, 300});
    EXPECT_EQ(Bytes(mode4.begin() + 19, mode4.begin() + 24), (Bytes{0x05, 0x00, 0x2C, 0x01, 0xFF}));
    const Bytes mode5 = ExpectedTable(kMode5, {});
    EXPECT_EQ(Bytes(mode5.begin() + 16, mode5.begin() + 21), (Bytes{0x01, 0x00, 0x00, 0x00, 0xFF}));
}

TEST_F(TableBlockSchemes, PlacementAfterTheTableBlock) {
    struct Case {
        const char* what;
        u32 offset;  // absent when ~0
        u32 logical;
        u32 expect;  // socket 0, bad blocks 5 and 300
    } cases[] = {
        {"table block on the first good block", ~0u, 100, 0},
        {"image block 3 on the fifth good block", ~0u, 3, 4},
        {"image block 4 past bad block 5", ~0u, 4, 6},
        {"offset 3: image block 0 on the fifth good block", 3, 0, 4},
        {"offset 3: image block 1 past bad block 5", 3, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.imgBlocks = 100;
        if (c.offset != ~0u) Host().SetSetting("device blocks offset", c.offset);
        BuildInitialized(kMode4);
        ASSERT_FALSE(PowerUp({{5, 300}}));
        EXPECT_EQ(Translate(c.logical)[0], c.expect);
        Host().RemoveSetting("device blocks offset");
    }
    // With an offset there is no table block: both counts are the image's.
    Host().SetSetting("device blocks offset", 3);
    BadBlockMgr* scheme = BuildInitialized(kMode4);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 100u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 100u);
}

// The program range is the device less the offset and the most bad blocks
// (plus the table block with offset 0). A socket with exactly that many bad
// blocks then has no good block for the last image block: only a job that
// programs it fails that socket, alone; the others hold the whole image.
TEST_F(TableBlockSchemes, FullAllowanceFailsOnlyTheSocketThatCannotHoldTheImage) {
    std::vector<u32> twenty, nineteen;
    for (u32 b = 1; b <= 20; ++b) twenty.push_back(b * 7);
    nineteen.assign(twenty.begin(), twenty.end() - 1);
    for (u32 offset : {0u, 2u}) {
        SCOPED_TRACE(offset);
        Host().ResetSockets();
        Host().SetSetting("device blocks offset", offset);
        geometry.imgBlocks = 1024;
        BadBlockMgr* scheme = BuildInitialized(kMode4);
        const u32 images = 1024u - 20 - offset;
        EXPECT_EQ(scheme->NumBlocksReadGet(), images);
        EXPECT_EQ(scheme->NumBlocksProgGet(), images + (offset == 0 ? 1 : 0));
        const size_t before = Host().SocketFailReports().size();
        Host().ClearEventLog();
        ASSERT_FALSE(PowerUp({twenty, nineteen}));
        ASSERT_EQ(Host().SocketFailReports().size() - before, 1u);
        EXPECT_EQ(Host().SocketFailReports().back().mask, 0x1);
        EXPECT_EQ(EventLogLinesWith("Not enough good blocks for image block " + std::to_string(images - 1) + " on Skt4"),
                  1);
        const auto last = Translate(images - 1);
        EXPECT_EQ(last[0], kNoBlock);
        EXPECT_EQ(last[1], 1023u);  // its (images + offset + 1)-th good block: 1024 - 19 good blocks
        EXPECT_EQ(last[2], images + offset);
        DestroyScheme();

        // An image that ends one block earlier fits every socket.
        geometry.imgBlocks = images - 1;
        BuildInitialized(kMode4);
        const size_t again = Host().SocketFailReports().size();
        ASSERT_FALSE(PowerUp({twenty}));
        EXPECT_EQ(Host().SocketFailReports().size(), again);
        EXPECT_EQ(Translate(images - 2)[0], 1023u);
        DestroyScheme();
        Host().RemoveSetting("device blocks offset");
    }
}

// A 16-bit device: the table page fills every byte of main and spare area.
TEST_F(TableBlockSchemes, SixteenBitPageFilledWhole) {
    geometry.dataWidth = 16;
    geometry.mainWords = 1024;
    geometry.spareWords = 32;
    geometry.imgBlocks = 10;
    for (u32 id : {kMode4, kMode5}) {
        SCOPED_TRACE(id);
        BadBlockMgr* scheme = BuildInitialized(id);
        ASSERT_FALSE(PowerUp({{9}}));
        auto window = ImageWindow(0, 10);
        const auto pages = skiptest::SocketPages(scheme, 10, 0, window->info, 2112);
        EXPECT_EQ(pages[0], ExpectedTable(id, {9}));
    }
}

TEST_F(TableBlockSchemes, PagesAndRange) {
    geometry.imgBlocks = 8;
    BadBlockMgr* scheme = BuildInitialized(kMode4);
    ASSERT_FALSE(PowerUp({{3}}));
    auto window = ImageWindow(0, 8);
    skiptest::ExpectSharedImagePage(scheme, 2, 5, window->info, PagePattern(2, 5));
    for (auto bp : {std::make_pair(10u, 0u), std::make_pair(2u, 65u)}) {
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS];
        const sim::HostException e = Raised([&] { scheme->PageDataGet(bp.first, bp.second, mode, data, window->info); });
        EXPECT_EQ(e.code, 40u);
        EXPECT_EQ(e.file, "..\\BBMgr_MODE4");
        skiptest::ExpectRaisedAtItsOwnLine(e);
    }
}

TEST_F(TableBlockSchemes, Mode5SelectsTheTableBlock) {
    geometry.imgBlocks = 8;
    Host().SetAllBlockFlags(0, false);
    Host().SetAllBlockFlags(1, false);
    BuildInitialized(kMode5);
    EXPECT_TRUE(Host().GetBlockFlag(1, 8));
    EXPECT_TRUE(Host().GetBlockFlag(0, 8));
    EXPECT_FALSE(Host().GetBlockFlag(1, 7));
    EXPECT_GE(Host().CommitBlockFlagsCount(), 1u);
}

TEST_F(TableBlockSchemes, Refusals) {
    Host().SetSetting("device blocks offset", 1004);  // with 20 bad blocks no image block is left
    sim::HostException e = Raised([&] { BuildInitialized(kMode5); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Parameter out of range: device blocks offset");
    EXPECT_EQ(e.file, "..\\BBMgr_MODE5");
    skiptest::ExpectRaisedAtItsOwnLine(e);
    EXPECT_EQ(Host().CommitBlockFlagsCount(), 0u);
    Host().RemoveSetting("device blocks offset");

    // The last buffer Initialize takes is the fourth table page.
    const u32 before = Host().AllocationCount();
    BuildInitialized(kMode4);
    const u32 taken = Host().AllocationCount() - before;
    DestroyScheme();
    Host().SetMemAllocFailAt(taken);
    e = Raised([&] { BuildInitialized(kMode4); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.file, "..\\BBMgr_MODE4");
    skiptest::ExpectRaisedAtItsOwnLine(e);

    // A small page cannot hold the longest list.
    geometry.mainWords = 16;
    geometry.spareWords = 16;
    e = Raised([&] { BuildInitialized(kMode4); });
    EXPECT_EQ(e.code, 552u);
}

}  // namespace
