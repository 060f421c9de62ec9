// Scheme 183 on a device with 4096 + 128-byte pages: pair mapping inside
// the partitions, the per-socket table pages with their fields and BCH
// parity, and the layouts and page sizes it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "BBMgr_Skip_Partition_Table.h"
#include "BchCodes.h"
#include "BchEncoder.h"
#include "ByteOrder.h"
#include "SchemeFixture.h"
#include "SocketPages.h"

namespace {

typedef std::vector<u8> Bytes;
constexpr u32 kMain = 4096;

class SkipPartitionTable : public bbmtest::SchemeFixture {
protected:
    SkipPartitionTable() {
        geometry.mainWords = kMain;
        geometry.spareWords = 128;
    }
    // The worked example: T = 64, L = 800, F = 100 (D = 112 by default).
    void ExampleSettings() {
        Host().SetSetting("SPWT:Table Partition Block Number", 800);
        Host().SetSetting("SPWT:Free Block Numer", 100);
    }
    BBMgr_Skip_Partition_Table* Table() { return static_cast<BBMgr_Skip_Partition_Table*>(Scheme()); }
    std::vector<Bytes> Pages(u32 block, u32 page) {
        auto window = ImageWindow(block, 1);
        return skiptest::SocketPages(Scheme(), block, page, window->info, PageBytes());
    }
    static u32 Field(const Bytes& page, u32 at) { return ByteOrder::GetLe32(page.data() + at); }
    // The sector's parity as the target checks it, from the encoder's own
    // description of the code.
    static Bytes SectorParity(const Bytes& page, u32 sector) {
        Bytes message(page.begin() + 512 * sector, page.begin() + 512 * sector + 512);
        const u8* spare = page.data() + kMain + 16 * sector;
        const u8 reversed[3] = {spare[2], spare[1], spare[0]};
        BchEncoder encoder(kBchGf13T8);
        encoder.Feed(message.data(), 512, BchEncoder::Swap16, BchEncoder::LsbFirst);
        encoder.Feed(reversed, 3, BchEncoder::None, BchEncoder::LsbFirst);
        Bytes parity(13);
        encoder.Finish(parity.data(), BchEncoder::kLowFirstLsb);
        return parity;
    }
};

TEST_F(SkipPartitionTable, WorkedExampleCounts) {
    ExampleSettings();
    BuildInitialized(183);
    ASSERT_FALSE(PowerUp({{}, {70, 73}}));
    EXPECT_EQ(Table()->m_Usable[0], 960u);
    EXPECT_EQ(Table()->m_BadPairs2[0], 0u);
    EXPECT_EQ(Table()->m_FreePairs[0], 50u);
    EXPECT_EQ(Table()->m_Usable[1], 956u);
    EXPECT_EQ(Table()->m_BadPairs2[1], 4u);
    EXPECT_EQ(Table()->m_FreePairs[1], 48u);
    EXPECT_EQ(Translate(70)[1], 74u);
    EXPECT_EQ(Translate(73)[1], 77u);
    EXPECT_EQ(Translate(924)[0], 924u);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 924u);
}

TEST_F(SkipPartitionTable, PairsSkipInsideEachPartition) {
    ExampleSettings();
    BuildInitialized(183);
    ASSERT_FALSE(PowerUp({{}, {5}, {70, 71}}));
    for (u32 k = 0; k < 924; ++k) ASSERT_EQ(Translate(k)[0], k) << k;
    EXPECT_EQ(Translate(4)[1], 6u);
    EXPECT_EQ(Translate(5)[1], 7u);
    EXPECT_EQ(Translate(62)[1], 64u);  // partition 0 ends one pair later
    EXPECT_EQ(Translate(64)[1], 64u);  // partition 1 searches from T
    EXPECT_EQ(Translate(70)[2], 72u);
    EXPECT_EQ(Translate(100)[2], 102u);
    EXPECT_EQ(Table()->m_BadPairs2[2], 2u);
    // Image blocks below T are deselected.
    const std::vector<u32> off = Host().BlocksFlagOff(1, 1024);
    EXPECT_EQ(off.size(), 64u);
    EXPECT_EQ(off.back(), 63u);
}

TEST_F(SkipPartitionTable, EvenAndOddTablePagesCarryTheSocketsPairs) {
    ExampleSettings();
    BuildInitialized(183);
    ASSERT_FALSE(PowerUp({{}, {70, 73}}));
    // Block T + 2 (table pair q = 1), page pair g = 3.
    const std::vector<Bytes> even = Pages(66, 6), odd = Pages(66, 7);
    const u32 dataFirst = 112 + 16 * (3 + 1 * 32);
    for (int s : {0, 1}) {
        const Bytes& page = even[size_t(s)];
        const u32 shift = s == 1 ? 4 : 0;
        EXPECT_EQ(Field(page, 12), 64u) << s;
        EXPECT_EQ(Field(page, 12 + 4 * 3), 70u + shift) << s;      // image pair 70
        EXPECT_EQ(Field(page, 12 + 4 * 23), 110u + shift) << s;    // image pair 110
        EXPECT_EQ(Field(page, 1208), dataFirst + shift) << s;
        EXPECT_EQ(Field(page, 1208 + 4 * 7), dataFirst + 14 + shift) << s;
        EXPECT_EQ(Field(page, 1804), 66u) << s;
        EXPECT_EQ(Field(page, 3284), s == 1 ? 956u : 960u) << s;
        EXPECT_EQ(Field(page, 3288), s == 1 ? 4u : 0u) << s;
        for (u32 i = 0; i < 8; ++i) EXPECT_EQ(Field(odd[size_t(s)], 16 + 4 * i), Field(page, 1208 + 4 * i)) << i;
    }
}

TEST_F(SkipPartitionTable, ParityIsRecomputedOnlyInTheSectorsWithFields) {
    ExampleSettings();
    BuildInitialized(183);
    ASSERT_FALSE(PowerUp({{}, {70}}));
    const Bytes image = [&] {
        auto w = ImageWindow(64, 1);
        return Bytes(w->bytes.begin(), w->bytes.begin() + PageBytes());
    }();
    const Bytes even = Pages(64, 0)[1], odd = Pages(64, 1)[1];
    for (u32 sector = 0; sector < 8; ++sector) {
        const bool written = sector == 0 || sector == 2 || sector == 3 || sector == 6;
        const Bytes parity(even.begin() + kMain + 16 * sector + 3, even.begin() + kMain + 16 * sector + 16);
        if (written)
            EXPECT_EQ(parity, SectorParity(even, sector)) << sector;
        else
            EXPECT_EQ(parity, Bytes(image.begin() + kMain + 16 * sector + 3, image.begin() + kMain + 16 * sector + 16))
                << sector;
    }
    EXPECT_EQ(Bytes(odd.begin() + kMain + 3, odd.begin() + kMain + 16), SectorParity(odd, 0));
    EXPECT_EQ(Bytes(odd.begin() + kMain + 16 + 3, odd.begin() + kMain + 32), Bytes(13, 0));
}

TEST_F(SkipPartitionTable, SpecialPageOfBlocksOf128PagesListsTheFreePairs) {
    geometry.pagesPerBlock = 128;
    ExampleSettings();
    BuildInitialized(183);
    ASSERT_FALSE(PowerUp({{}, {70, 73}}));
    // g = 235 - 3 * 128 / 2 = 43: page 86 of blocks T + 6 and T + 7.
    const std::vector<Bytes> pages = Pages(70, 86);
    EXPECT_EQ(Field(pages[0], 2256), 50u);
    EXPECT_EQ(Field(pages[1], 2256), 48u);
    EXPECT_EQ(Field(pages[0], 2260), 924u);
    EXPECT_EQ(Field(pages[1], 2260), 928u);
    EXPECT_EQ(Field(pages[1], 2260 + 4 * 47), 1022u);
    for (u32 sector = 0; sector < 8; ++sector)
        EXPECT_EQ(Bytes(pages[1].begin() + kMain + 16 * sector + 3, pages[1].begin() + kMain + 16 * sector + 16),
                  SectorParity(pages[1], sector))
            << sector;
    // Data pairs past the device's blocks have no device pair: all ones.
    const std::vector<Bytes> late = Pages(70, 86 - 2);
    EXPECT_EQ(Field(late[0], 1208), 0xFFFFu);
    // From page pair 44 on, the image's pages.
    auto window = ImageWindow(70, 1);
    skiptest::ExpectSharedImagePage(Scheme(), 70, 88, window->info, PagePattern(70, 88));
}

TEST_F(SkipPartitionTable, APartitionWithoutRoomFailsThatSocket) {
    // 950 blocks = 475 pairs from block 64, of the 480 device pairs above
    // it: six bad pairs leave too few.
    Host().SetSetting("SPWT:Table Partition Block Number", 950);
    Host().SetSetting("SPWT:Free Block Numer", 10);
    BuildInitialized(183);
    std::vector<u32> bad;
    for (u32 b = 900; b < 912; b += 2) bad.push_back(b);
    PowerUp({{}, {}, {}, bad});
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 1u << 3);
    EXPECT_EQ(Host().EventLog().back(), "Not enough blocks in partition 1 on DUT1 \n");
}

TEST_F(SkipPartitionTable, LayoutsThatDoNotFitAreRefusedBeforeAnyFlagMoves) {
    // The defaults (L = 3776) would read map entries past 1024 blocks.
    sim::HostException e = Raised([&] { BuildInitialized(183); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.file, "..\\BBMgr_Skip_Partition_Table");
    EXPECT_EQ(Host().SetBlockFlagCount(), 0u);
    Host().SetSetting("SPWT:Table Partition Block Number", 861);
    Host().SetSetting("SPWT:Free Block Numer", 100);
    e = Raised([&] { BuildInitialized(183); });
    EXPECT_EQ(e.code, 552u);
    Host().SetSetting("SPWT:Table Partition Block Number", 860);
    BuildInitialized(183);
}

// The table fields at 3284 and 3288 and sector 6 lie beyond a 2048-byte
// page: without U and B the target would be misled, so this device's
// pages are refused.
TEST_F(SkipPartitionTable, TwoKilobytePagesAreRefused) {
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
    ExampleSettings();
    sim::HostException e = Raised([&] { BuildInitialized(183); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "Skip in Partitions with Table needs pages of 4096 + 128 bytes");
    EXPECT_EQ(Host().SetBlockFlagCount(), 0u);
}

TEST(SkipPartitionTableBch, SpareBytesEightyGiveTheGeneratorReversed) {
    Bytes sector(515, 0);
    sector[512] = 0x80;
    u8 ecc[13];
    BBMgr_Skip_Partition_Table::Ecc_13B_BCH(sector.data(), ecc);
    EXPECT_EQ(Bytes(ecc, ecc + 13), (Bytes{0x23, 0xFB, 0xC4, 0xC5, 0x41, 0x87, 0x13, 0x0C, 0x7B, 0xE0, 0x14, 0xF9,
                                           0x15}));
    EXPECT_EQ(sector[512], 0x80);
}

}  // namespace
