// Scheme 84: the skip layout with the four boot blocks on the highest good
// blocks, and the boot structure patched per socket on their page 0.
#include <gtest/gtest.h>

#include <vector>

#include "BBMgr_Skip_DPS.h"
#include "ByteOrder.h"
#include "DpsBootStructure.h"
#include "SchemeFixture.h"
#include "SocketPages.h"

namespace {

typedef std::vector<u8> Bytes;

class SkipDps : public bbmtest::SchemeFixture {
protected:
    // A window over the four boot blocks whose first page carries a boot
    // structure: value 10 at 52, entries 0-3 ascending, entry 4 smaller,
    // entry 15 near the device end.
    std::unique_ptr<bbmtest::Window> BootWindow() {
        auto window = ImageWindow(1000, 4);
        DpsBootStructure dps(window->bytes.data(), 2112);
        dps.SetBootBlock(10);
        const u32 entries[16] = {10, 20, 30, 40, 5, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 1020};
        for (u32 j = 0; j < 16; ++j) dps.SetEntryBlock(j, entries[j]);
        return window;
    }
    std::vector<Bytes> BootPages(bbmtest::Window& window, u32 block = 1000) {
        return skiptest::SocketPages(Scheme(), block, 0, window.info, 2112);
    }
};

TEST_F(SkipDps, BootBlocksGoToTheHighestGoodBlocks) {
    BadBlockMgr* scheme = BuildInitialized(84);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 1000u);
    ASSERT_FALSE(PowerUp({{}, {1023}, {1021, 1023}, {3}}));
    struct Case {
        u32 logical;
        std::array<u32, 4> device;
    } cases[] = {
        {1000, {1020, 1019, 1018, 1020}}, {1001, {1021, 1020, 1019, 1021}}, {1002, {1022, 1021, 1020, 1022}},
        {1003, {1023, 1022, 1022, 1023}}, {999, {999, 999, 999, 1000}},     {3, {3, 3, 3, 4}},
    };
    for (const auto& c : cases) EXPECT_EQ(Translate(c.logical), c.device) << c.logical;
}

TEST_F(SkipDps, BootPagePatchedPerSocket) {
    BuildInitialized(84);
    ASSERT_FALSE(PowerUp({{5}, {}, {15, 1021}}));
    auto window = BootWindow();
    const std::vector<Bytes> pages = BootPages(*window);
    auto field = [](const Bytes& page, u32 at) { return ByteOrder::GetLe32(page.data() + at); };
    auto entry = [](const Bytes& page, u32 j) {
        return DpsBootStructure(const_cast<u8*>(page.data()), 2112).EntryBlock(j);
    };
    EXPECT_EQ(field(pages[0], 52), 11u);
    EXPECT_EQ(field(pages[1], 52), 10u);
    EXPECT_EQ(field(pages[2], 52), 10u);
    EXPECT_EQ(field(pages[0], 68), 1u);
    EXPECT_EQ(field(pages[2], 68), 2u);
    // Socket 2 (bad 15 and 1021): entries 0-3 move past 15; entry 4, which
    // does not ascend, and the rest stay; entry 15 (1020) moves down past 1021.
    const u32 socket2[16] = {10, 21, 31, 41, 5, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 1019};
    for (u32 j = 0; j < 16; ++j) EXPECT_EQ(entry(pages[2], j), socket2[j]) << j;
    // Socket 0 (bad 5): entry 4 (5) is not rewritten.
    EXPECT_EQ(entry(pages[0], 0), 11u);
    EXPECT_EQ(entry(pages[0], 4), 5u);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        Bytes expected = pages[size_t(s)];
        DpsBootStructure(expected.data(), 2112).PutAllSectorCheckBytes();
        EXPECT_EQ(expected, pages[size_t(s)]) << s;
    }
}

TEST_F(SkipDps, WithoutBadBlocksOnlyTheCountAndCheckBytesChange) {
    BuildInitialized(84);
    ASSERT_FALSE(PowerUp({}));
    auto window = BootWindow();
    ByteOrder::PutLe32(window->bytes.data() + 68, 77);
    Bytes expected(window->bytes.begin(), window->bytes.begin() + 2112);
    ByteOrder::PutLe32(expected.data() + 68, 0);
    for (u32 n = 0; n < 4; ++n) DpsBootStructure::PutSectorCheckBytes(expected.data() + 528 * n);
    EXPECT_EQ(BootPages(*window)[0], expected);
}

TEST_F(SkipDps, OtherPagesAreTheImagesShared) {
    BuildInitialized(84);
    ASSERT_FALSE(PowerUp({{5}}));
    auto window = ImageWindow(999, 2);
    for (auto bp : {std::make_pair(1000u, 1u), std::make_pair(999u, 0u)})
        skiptest::ExpectSharedImagePage(Scheme(), bp.first, bp.second, window->info, PagePattern(bp.first, bp.second));
    // Read-back compares against the unpatched image page.
    u8* read = nullptr;
    Scheme()->PageDataGetRead(1000, 0, read, window->info);
    const auto pattern = PagePattern(1000, 0);
    EXPECT_EQ(Bytes(read, read + 4), Bytes(pattern.begin(), pattern.end()));
}

TEST_F(SkipDps, MarkCodesAndRefusals) {
    BadBlockMgr* scheme = BuildInitialized(84);
    ASSERT_TRUE(scheme->HasSpecialBBmark());
    const u16* codes = scheme->GetSpecialBBmark();
    EXPECT_EQ(codes[0], 3);
    for (int i = 1; i <= 52; ++i) EXPECT_EQ(codes[i], 0) << i;
    EXPECT_EQ(codes[53], 3);
    EXPECT_EQ(codes[54], 15);

    geometry.dataWidth = 16;
    sim::HostException e = Raised([&] { BuildInitialized(84); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "device data width specified niether 16 nor 8!?");
    geometry.dataWidth = 8;

    Host().SetMemAllocFailAt(2);
    e = Raised([&] { BuildInitialized(84); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Allocation of DPS Failed.");
}

// An image of fewer than four blocks is boot blocks only: each lands, in
// order, on the highest good blocks and gets its page 0 patched.
TEST_F(SkipDps, ShortImageIsBootBlocksOnly) {
    geometry.imgBlocks = 2;
    BadBlockMgr* scheme = BuildInitialized(84);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 2u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 0u);
    ASSERT_FALSE(PowerUp({{}, {1023}, {5}}));
    EXPECT_EQ(Translate(0), (std::array<u32, 4>{1022, 1021, 1022, 1022}));
    EXPECT_EQ(Translate(1), (std::array<u32, 4>{1023, 1022, 1023, 1023}));
    auto window = ImageWindow(0, 2);
    DpsBootStructure dps(window->bytes.data(), 2112);
    dps.SetBootBlock(10);
    const std::vector<Bytes> pages = BootPages(*window, 0);
    EXPECT_EQ(ByteOrder::GetLe32(pages[0].data() + 52), 10u);
    EXPECT_EQ(ByteOrder::GetLe32(pages[2].data() + 52), 11u);  // past its bad block 5
    EXPECT_EQ(ByteOrder::GetLe32(pages[1].data() + 68), 1u);   // its one bad block
}

}  // namespace
