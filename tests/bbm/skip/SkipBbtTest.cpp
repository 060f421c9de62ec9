// Scheme 247: the skip layout with image block 0 replaced by each socket's
// big-endian logical-to-physical block table.
#include <gtest/gtest.h>

#include <vector>

#include "SchemeFixture.h"
#include "SocketPages.h"

namespace {

using skiptest::Bytes;

constexpr u32 kId = 247;

// The device block of image block i on a socket with these bad blocks
// (ascending): the (i + 1)-th good block.
u32 GoodBlock(const std::vector<u32>& bad, u32 i) {
    u32 block = 0;
    for (u32 seen = 0;; ++block) {
        bool isBad = false;
        for (u32 b : bad) isBad |= b == block;
        if (!isBad && seen++ == i) return block;
    }
}

// Entries [first, end) of the table as big-endian 16-bit numbers from byte 0.
Bytes TablePage(const std::vector<u32>& bad, u32 first, u32 end, u32 pageBytes) {
    Bytes page(pageBytes, 0xFF);
    for (u32 i = first; i < end; ++i) {
        const u32 block = GoodBlock(bad, i);
        page[2 * (i - first)] = u8(block >> 8);
        page[2 * (i - first) + 1] = u8(block);
    }
    return page;
}

class SkipBbt : public bbmtest::SchemeFixture {};

TEST_F(SkipBbt, TableOnThisDevice) {
    BadBlockMgr* scheme = BuildInitialized(kId);
    ASSERT_FALSE(PowerUp({{}, {}, {3}, {5, 300}}));
    auto window = ImageWindow(0, 1);
    const auto page0 = skiptest::SocketPages(scheme, 0, 0, window->info, 2112);
    // N = 1,004 entries; a socket with L stored bad blocks keeps N - L.
    EXPECT_EQ(page0[0], TablePage({}, 0, 1004, 2112));
    EXPECT_EQ(Bytes(page0[0].begin(), page0[0].begin() + 6), (Bytes{0x00, 0x00, 0x00, 0x01, 0x00, 0x02}));
    EXPECT_EQ(page0[2], TablePage({3}, 0, 1003, 2112));
    EXPECT_EQ(Bytes(page0[2].begin() + 4, page0[2].begin() + 10), (Bytes{0x00, 0x02, 0x00, 0x04, 0x00, 0x05}));
    EXPECT_EQ(page0[3], TablePage({5, 300}, 0, 1002, 2112));
    for (u32 page : {1u, 63u}) {
        const auto erased = skiptest::SocketPages(scheme, 0, page, window->info, 2112);
        for (const Bytes& p : erased) EXPECT_EQ(p, Bytes(2112, 0xFF)) << page;
    }
    auto twoBlocks = ImageWindow(0, 2);
    skiptest::ExpectSharedImagePage(scheme, 1, 0, twoBlocks->info, PagePattern(1, 0));
}

// A 512-byte main area: 256 entries a page over four pages; the last keeps
// R - L = 1004 mod 256 - L entries.
TEST_F(SkipBbt, TableOverSeveralPages) {
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    geometry.pagesPerBlock = 32;
    BadBlockMgr* scheme = BuildInitialized(kId);
    ASSERT_FALSE(PowerUp({{}, {100}}));
    auto window = ImageWindow(0, 1);
    for (u32 page = 0; page < 5; ++page) {
        SCOPED_TRACE(page);
        const auto pages = skiptest::SocketPages(scheme, 0, page, window->info, 528);
        const u32 first = 256 * page;
        const u32 full = page < 3 ? first + 256 : page == 3 ? 1004 : first;
        EXPECT_EQ(pages[0], TablePage({}, first, full, 528));
        EXPECT_EQ(pages[1], TablePage({100}, first, page == 3 ? 1003 : full, 528));
    }
}

TEST_F(SkipBbt, EndBlockDeselectsTheRest) {
    Host().SetAllBlockFlags(1, true);
    Host().SetSetting("Special partition end block", 512);
    BuildInitialized(kId);
    const std::vector<u32> off = Host().BlocksFlagOff(1, 1024);
    ASSERT_EQ(off.size(), 512u);
    EXPECT_EQ(off.front(), 512u);
    EXPECT_EQ(off.back(), 1023u);

    // Block 0 is selected whatever the setting says.
    Host().SetAllBlockFlags(1, false);
    Host().SetSetting("Special partition end block", 0);
    BuildInitialized(kId);
    EXPECT_TRUE(Host().GetBlockFlag(1, 0));
    EXPECT_FALSE(Host().GetBlockFlag(1, 1));
}

TEST_F(SkipBbt, AllocationFailureRefused) {
    Host().SetMemAllocFailAt(5);
    const sim::HostException e = Raised([&] { BuildInitialized(kId); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.file, "..\\BBMgr_Skip_BBT");
    EXPECT_EQ(Host().CommitBlockFlagsCount(), 0u);
}

}  // namespace
