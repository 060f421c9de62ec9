// Scheme 236: the Monahans scheme over the whole device and the FlashFX 4.1
// scheme over the blocks between the Monahans area and the reserved area,
// with the worked example's numbers, the header page prefix, and the
// faults it mends (bad blocks counted against the wrong limit, tiny images).
#include <gtest/gtest.h>

#include "BBMgr_Datalight_v41.h"
#include "BBMgr_Monahans_FX41_MIX.h"
#include "MonahansFixture.h"

namespace {

using montest::Bytes;
using montest::Slice;

constexpr u32 kMix = 236;
typedef std::array<u32, MAX_SOCKETS> Blocks;

class MonahansFx41Mix : public montest::MonahansFixture {
protected:
    BBMgr_Monahans_FX41_MIX& Mix() { return *static_cast<BBMgr_Monahans_FX41_MIX*>(Scheme()); }
    BBMgrDatalight_v41& FlashFx() { return *static_cast<BBMgrDatalight_v41*>(Mix().m_fx41_bbm); }
    void Start() {
        Set("MON: Number of Reserved blocks", 5);
        BuildInitialized(kMix);
    }
};

TEST_F(MonahansFx41Mix, WorkedExampleServesBothHalves) {
    Start();
    EXPECT_EQ(EventLogLines("Bad blocking scheme = Monahans BBM"), 1);
    EXPECT_EQ(EventLogLines("Bad blocking scheme = Datalight FlashFX Pro 4.1"), 1);
    EXPECT_EQ(FlashFx().m_dev_blocks, 1013u);
    ASSERT_FALSE(PowerUp({{3, 500, 1020}}));
    EXPECT_EQ(FlashFx().m_bb_listed[0], 1u);
    EXPECT_EQ(FlashFx().m_bb_table[0][0].blk_num, 494u);
    EXPECT_EQ(Mix().m_monahans_bbm->m_bb_listed[0], 2u);  // 3 and 1020
    EXPECT_EQ(Translate(3)[0], 1023u);
    EXPECT_EQ(Translate(5), (Blocks{5, 5, 5, 5}));
    EXPECT_EQ(Translate(6), (Blocks{6, 6, 6, 6}));
    EXPECT_GE(Translate(500)[0], 996u);  // into the FlashFX reserved area
    EXPECT_EQ(Translate(500)[1], 500u);
    EXPECT_EQ(Scheme()->QueryExpOnChipECCState(5), 0);
    EXPECT_EQ(Scheme()->QueryExpOnChipECCState(6), 15);
    EXPECT_EQ(Raised([&] { Translate(1019); }).message, "BlockNumTranslate() blk over range!");
}

TEST_F(MonahansFx41Mix, HeaderPagesCarryTheFixedSparePrefix) {
    Start();
    ASSERT_FALSE(PowerUp({}));
    const u32 header = FlashFx().NumBlocksProgGet() + 6 - 2;
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), header + 2);
    for (u32 copy = 0; copy < 2; ++copy) {
        const auto pages = Pages(header + copy, 0);
        for (int s = 0; s < MAX_SOCKETS; ++s)
            EXPECT_EQ(Slice(pages[size_t(s)], 2048, 8), (Bytes{0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB}))
                << copy << " socket " << s;
    }
    auto w = ImageWindow(0, header + 1);
    const u8* image = w->info.DataAt((u64(header) * 64 + 1) * PageBytes(), PageBytes());
    EXPECT_EQ(Pages(header, 1)[0], Bytes(image, image + PageBytes()));
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, header));
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, header + 1));
    // Block 0's last page is the Monahans table page.
    EXPECT_EQ(Slice(TablePage(0), 0, 4), (Bytes{0x4E, 0x52, 0x00, 0x00}));
}

// Bad blocks of the FlashFX area are that scheme's to replace: more of them
// than the Monahans reserved area holds leave the socket served.
TEST_F(MonahansFx41Mix, FlashFxBadBlocksDoNotCountAgainstTheMonahansLimit) {
    Start();
    ASSERT_FALSE(PowerUp({{100, 200, 300, 400, 500, 600, 700}}));
    EXPECT_TRUE(NewSocketFailReports().empty());
    EXPECT_EQ(Mix().m_monahans_bbm->m_bb_listed[0], 0u);
    EXPECT_EQ(FlashFx().m_bb_listed[0], 7u);
    // Six in the Monahans areas are too many for its five reserved blocks.
    ASSERT_FALSE(PowerUp({{}, {1, 2, 3, 4, 5, 1019}}));
    EXPECT_EQ(NewSocketFailReports().size(), 1u);
}

TEST_F(MonahansFx41Mix, RefusedLayouts) {
    geometry.imgBlocks = 8;  // below the 11 blocks of the two Monahans areas
    Set("MON: Number of Reserved blocks", 5);
    Build(kMix);
    const auto tiny = Raised([&] { Scheme()->Initialize(); });
    EXPECT_EQ(tiny.message, "Image of 0 blks is smaller than the RBA area");
    DestroyScheme();

    geometry.imgBlocks = 1024;
    Set("MONFX41_MIX: Monahans blocks", 1000);
    Set("MON: Number of Reserved blocks", 24);
    Build(kMix);
    EXPECT_EQ(Raised([&] { Scheme()->Initialize(); }).code, 553u);
    DestroyScheme();

    geometry.mainWords = 4096;
    Build(kMix);
    EXPECT_EQ(Raised([&] { Scheme()->Initialize(); }).message, "Only 2048 page devices supportted by this BBM now");
}

TEST_F(MonahansFx41Mix, AbsentReservedSettingIsTheMonahansSchemesError) {
    Build(kMix);
    const auto e = Raised([&] { Scheme()->Initialize(); });
    EXPECT_EQ(e.message, "Missed Special Feature 'MON: Number of Reserved blocks'");
    EXPECT_EQ(e.file, "..\\BBMgr_Monahans");
    EXPECT_EQ(Mix().m_reserved_blks, 5u);
}

TEST_F(MonahansFx41Mix, DestroysBothEmbeddedSchemes) {
    Start();
    DestroyScheme();
    ExpectNothingLeft();
}

}  // namespace
