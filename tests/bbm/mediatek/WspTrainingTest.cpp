// Scheme 148, "WSP NAND Training": replacement of bad user blocks from the
// reserved area at the device end, the two table blocks on the highest good
// blocks, their pages (next free block, bit mask, list) with their codes, and
// the refusal of table sizes the device or a page cannot hold.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "BBMgr_MTK_WSP.h"
#include "MtkSpareCodes.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;

class WspTraining : public bbmtest::SchemeFixture {
protected:
    WspTraining() { geometry.pagesPerBlock = 8; }
    void Sizes(u32 listBytes, u32 maskBytes) {
        Host().SetSetting("Bad Block Table Size", listBytes);
        Host().SetSetting("Bit Mask Table Size", maskBytes);
    }
    BBMgr_MTK_WSP* Wsp() { return static_cast<BBMgr_MTK_WSP*>(Scheme()); }

    struct Page {
        BadBlockMgr::DATA_MODE_E mode;
        std::vector<Bytes> socket;
        bool null;
    };
    Page PageOf(u32 block, u32 page) {
        auto window = ImageWindow(block, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, window->info);
        Page out{mode, {}, data[0] == nullptr};
        if (!out.null)
            for (int s = 0; s < MAX_SOCKETS; ++s) out.socket.emplace_back(data[s], data[s] + PageBytes());
        return out;
    }
    static Bytes At(const Bytes& page, u32 at, u32 n) { return Bytes(page.begin() + at, page.begin() + at + n); }
};

TEST_F(WspTraining, WorkedExampleReplacementsAndTables) {
    Sizes(20, 128);
    BuildInitialized(148);
    ASSERT_FALSE(PowerUp({{5, 9, 1002}}));
    EXPECT_EQ(Translate(5), (std::array<u32, 4>{1003, 5, 5, 5}));
    EXPECT_EQ(Translate(9), (std::array<u32, 4>{1004, 9, 9, 9}));
    EXPECT_EQ(Translate(1023), (std::array<u32, 4>{1023, 1023, 1023, 1023}));
    EXPECT_EQ(Translate(1022), (std::array<u32, 4>{1022, 1022, 1022, 1022}));
    EXPECT_EQ(Wsp()->m_NextReplBlk[0], 1005u);
    EXPECT_EQ(Wsp()->m_NextReplBlk[1], 1002u);

    auto page0 = PageOf(1023, 0);
    ASSERT_EQ(page0.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(At(page0.socket[0], 12, 2), (Bytes{0xED, 0x03}));
    EXPECT_EQ(At(page0.socket[1], 12, 2), (Bytes{0xEA, 0x03}));
    auto mask = PageOf(1022, 3);
    EXPECT_EQ(At(mask.socket[0], 0, 3), (Bytes{0xDF, 0xFD, 0xFF}));
    // Bad block 1002 lies in the reserved area: not in the mask, not listed.
    EXPECT_EQ(At(mask.socket[0], 125, 3), (Bytes{0xFF, 0xFF, 0xFF}));
    auto list = PageOf(1023, 4);
    EXPECT_EQ(At(list.socket[0], 0, 6), (Bytes{0x05, 0x00, 0x09, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(At(list.socket[0], 20, 2), (Bytes{0x00, 0x00}));  // past the table: the image's bytes
    // Each table page carries its codes: sector 0 at spare bytes 8..11.
    const Bytes& p = list.socket[0];
    Bytes expect(p.begin() + 2048, p.end());
    MtkSpareCodes::UpdateECCLargeBlk(p.data(), expect.data());
    EXPECT_EQ(At(p, 2048, 64), expect);
    // Other pages of the table blocks are the image's.
    EXPECT_EQ(PageOf(1023, 1).mode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_EQ(PageOf(1023, 5).mode, BadBlockMgr::DATA_MODE_SHARED);
}

TEST_F(WspTraining, TableBlocksAreTheHighestGoodBlocks) {
    Sizes(20, 128);
    BuildInitialized(148);
    ASSERT_FALSE(PowerUp({{1023}, {1022, 1020}}));
    EXPECT_EQ(Translate(1023), (std::array<u32, 4>{1022, 1023, 1023, 1023}));
    EXPECT_EQ(Translate(1022), (std::array<u32, 4>{1021, 1021, 1022, 1022}));
    // A bad reserved block keeps itself as its replacement.
    EXPECT_EQ(Wsp()->m_bb_table[1][1].aux, 1022u);
}

// 20 table bytes hold 10 entries: only the bad user blocks go into the
// list, so a socket fails when it has more of them than that; bad blocks of
// the reserved area do not count, and up to "Bad Block Table Size" bad
// blocks a socket are kept.
TEST_F(WspTraining, ASocketFailsOnlyWithMoreBadUserBlocksThanItsListHolds) {
    Sizes(20, 128);
    std::vector<u32> ten, eleven;
    for (u32 b = 1; b <= 10; ++b) ten.push_back(10 * b);
    eleven = ten;
    eleven.push_back(110);
    std::vector<u32> tenAndReserved = ten;
    for (u32 b : {1002u, 1005u, 1010u}) tenAndReserved.push_back(b);
    BuildInitialized(148);
    Host().ClearEventLog();
    EXPECT_FALSE(PowerUp({tenAndReserved, eleven}));
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 0x2);
    EXPECT_EQ(EventLogLines("Bad block Table overflow : 11 bad blocks on DUT2 \n"), 1);
    EXPECT_EQ(Wsp()->m_bb_listed[0], 13u);
    auto list = PageOf(1023, 4);
    EXPECT_EQ(At(list.socket[0], 18, 2), (Bytes{100, 0}));
    // Reserved blocks 1002, 1005 and 1010 are bad: the ten replacements are
    // 1003, 1004, 1006-1009 and 1011-1014.
    EXPECT_EQ(Translate(10)[0], 1003u);
    EXPECT_EQ(Translate(70)[0], 1011u);
    EXPECT_EQ(Translate(100)[0], 1014u);
}

TEST_F(WspTraining, ALargeListFillsHalfPagesAndKeepsTheRestOfThePage) {
    Sizes(1000, 128);
    BuildInitialized(148);
    EXPECT_EQ(Wsp()->m_usRBAStartNo, 22u);
    ASSERT_FALSE(PowerUp({{3}}));
    auto list = PageOf(1023, 4);
    ASSERT_EQ(list.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(At(list.socket[0], 0, 4), (Bytes{0x03, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(At(list.socket[0], 998, 2), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(At(list.socket[0], 1000, 4), (Bytes{0x00, 0x00, 0x00, 0x00}));  // the image's bytes
    EXPECT_EQ(PageOf(1023, 5).mode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_EQ(Translate(3)[0], 22u);
}

TEST_F(WspTraining, BlocksBetweenTheUserDataAndTheTablesAreNeverProgrammed) {
    geometry.imgBlocks = 900;  // U = 900 - 22 = 878, below the reserved area at 1002
    Sizes(20, 128);
    BuildInitialized(148);
    std::vector<u32> off = Host().BlocksFlagOff(1, 1024);
    ASSERT_EQ(off.size(), 1022u - 878u);
    EXPECT_EQ(off.front(), 878u);
    EXPECT_EQ(off.back(), 1021u);
    ASSERT_FALSE(PowerUp({}));
    EXPECT_TRUE(PageOf(900, 0).null);
}

TEST_F(WspTraining, RefusedSizes) {
    struct Case {
        const char* what;
        u32 listBytes, maskBytes, imageBlocks;
        u32 code;
        const char* message;
    };
    const Case cases[] = {
        {"image larger than the device", 20, 128, 1025, 553, "Image blks exceed device blks"},
        {"reserved area larger than the device", 1023, 128, 1024, 553, "RBA area exceeds device size."},
        {"reserved area the whole device", 1022, 128, 1024, 553, "UBA start block is in RBA area."},
        {"bit mask short of the last block", 20, 127, 1024, 553, "Bit Mask Table Size does not cover the device."},
        {"bit mask larger than a page", 20, 2049, 1024, 553, "Bit Mask Table Size exceeds a page."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.imgBlocks = c.imageBlocks;
        Sizes(c.listBytes, c.maskBytes);
        BadBlockMgr* scheme = Build(148);
        const u32 flagCalls = Host().SetBlockFlagCount();
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "..\\BBMgr_MTK_WSP");
        EXPECT_EQ(Host().SetBlockFlagCount(), flagCalls);
    }
    // 8 pages a block hold the list in pages 4..7: 4 x 1024 bytes at most.
    geometry.imgBlocks = 1024;
    Sizes(4097, 128);
    sim::HostException e = Raised([&] { Build(148)->Initialize(); });
    EXPECT_EQ(e.message, "RBA area exceeds device size.");
    geometry.devBlocks = geometry.imgBlocks = 8192;
    Sizes(4097, 1024);
    e = Raised([&] { Build(148)->Initialize(); });
    EXPECT_EQ(e.message, "Bad Block Table Size exceeds the table block.");
    Host().RemoveSetting("Bit Mask Table Size");
    e = Raised([&] { Build(148)->Initialize(); });
    EXPECT_EQ(e.message, "Missing parameter: Bit Mask Table Size");
}

TEST_F(WspTraining, SixteenBitDevicesLayOutFieldsInTheWordsByteOrder) {
    geometry.dataWidth = 16;
    Sizes(20, 128);
    BuildInitialized(148);
    ASSERT_FALSE(PowerUp({{5}}));
    auto page0 = PageOf(1023, 0);
    // 1003 little-endian in the swapped copy, swapped back.
    EXPECT_EQ(At(page0.socket[0], 12, 2), (Bytes{0x03, 0xEB}));
    EXPECT_EQ(Scheme()->NumWordsProgPerPageGet(5, 0), 2048u + 64u);
}

}  // namespace
