// The file-system style scheme (11) and the Windows CE style scheme (16):
// replacements, the remap page and the BBFI table against the worked
// examples, the one-page shift, and the mended limits.
#include <gtest/gtest.h>

#include <vector>

#include "BBMgr_SamMS.h"
#include "NandHammingEcc.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;

class RemapPages : public bbmtest::SchemeFixture {
protected:
    Bytes Page(u32 block, u32 page, int s, bbmtest::Window& w) {
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, w.info);
        return Bytes(data[s], data[s] + PageBytes());
    }
};

// ---------------------------------------------------------------- scheme 11

TEST_F(RemapPages, FileSystemStyleRemapPageAndReplacements) {
    struct Case {
        const char* what;
        std::vector<u32> bad;
        Bytes table;
        std::vector<std::pair<u32, u32>> moves;
    } cases[] = {
        {"5 and 9", {5, 9}, {0x05, 0x00, 0xEC, 0x03, 0x09, 0x00, 0xED, 0x03}, {{5, 1004}, {9, 1005}, {6, 6}}},
        {"5 and a bad first RBA block", {5, 1004}, {0x05, 0x00, 0xED, 0x03, 0xEC, 0x03, 0xEE, 0x03}, {{5, 1005}}},
        {"none", {}, {}, {{5, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BuildInitialized(11);
        EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
        ASSERT_FALSE(PowerUp({c.bad}));
        auto w = ImageWindow(0, 1);
        Bytes page = Page(0, 0, 0, *w);
        Bytes expect(PageBytes(), 0xFF);
        for (int i = 0; i < 8; ++i) expect[size_t(i)] = w->bytes[size_t(i)];
        for (size_t i = 0; i < c.table.size(); ++i) expect[8 + i] = c.table[i];
        EXPECT_EQ(page, expect);
        for (auto m : c.moves) EXPECT_EQ(Translate(m.first)[0], m.second);
        EXPECT_EQ(Page(0, 1, 0, *w), Bytes(w->bytes.begin() + long(PageBytes()), w->bytes.begin() + long(2 * PageBytes())));
    }
}

TEST_F(RemapPages, FileSystemStyleSixteenBitEntriesHighByteFirst) {
    geometry.mainWords = 1024;
    geometry.spareWords = 32;
    geometry.dataWidth = 16;
    BuildInitialized(11);
    ASSERT_FALSE(PowerUp({{5}}));
    auto w = ImageWindow(0, 1);
    Bytes page = Page(0, 0, 0, *w);
    EXPECT_EQ(Bytes(page.begin() + 8, page.begin() + 12), (Bytes{0x00, 0x05, 0x03, 0xEC}));
}

TEST_F(RemapPages, FileSystemStyleFailsASocketWhoseReplacementsPassTheDeviceEnd) {
    // Limit 20: RBA 1004..1023. Block 5 and 19 bad RBA blocks leave one good
    // RBA block (1023) for 20 bad blocks.
    std::vector<u32> bad = {5};
    for (u32 b = 1004; b < 1023; ++b) bad.push_back(b);
    BuildInitialized(11);
    EXPECT_FALSE(PowerUp({{}, bad}));
    EXPECT_EQ(EventLogLines("Not enough RBA blocks for 20 bad blocks on DUT2."), 1);
    auto reports = NewSocketFailReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 2u);
    EXPECT_EQ(Translate(5)[1], 1023u);
    for (u32 b = 1004; b < 1023; ++b) EXPECT_EQ(Translate(b)[1], b) << b;  // no replacement past the device end
}

TEST_F(RemapPages, FileSystemStyleRefusesALimitTheRemapPageCannotHold) {
    // A 528-byte page holds (528 - 8) / 4 = 130 entries.
    geometry.pagesPerBlock = 32;
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    geometry.maxBad = 130;
    BuildInitialized(11);
    geometry.maxBad = 131;
    Build(11);
    sim::HostException e = Raised([&] { Scheme()->Initialize(); });
    EXPECT_EQ(e.code, 552u);
}

TEST_F(RemapPages, FileSystemStyleBlock0BadFailsTheSocket) {
    BuildInitialized(11);
    EXPECT_FALSE(PowerUp({{0, 7}}));
    EXPECT_EQ(EventLogLines("Block 0 is bad on Skt4"), 1);
}

// ---------------------------------------------------------------- scheme 16

class WindowsCe : public RemapPages {
protected:
    BBMgr_SamMS& Ce() { return *static_cast<BBMgr_SamMS*>(Scheme()); }
    void StartWithImage() {
        MakeImage(8, [](u32 block, u32 page, u32 column) { return u8(block * 16 + page + column * 3); });
        BuildInitialized(16);
    }
    u16 Entry(int s, u32 block) {
        u8* at = Ce().GetPointerToBlockInBBFI(Ce().m_pBBFI[s], block);
        return u16(at[0] | at[1] << 8);
    }
};

TEST_F(WindowsCe, TableBlockReplacementsAndCount) {
    struct Case {
        const char* what;
        std::vector<u32> bad;
        u32 tableBlock;
        std::vector<std::pair<u32, u32>> replaced;
        u32 count;
    } cases[] = {
        {"no bad block", {}, 1023, {}, 0},
        // 1023 is counted by the table-block search and again as a bad block.
        {"5 and 1023", {5, 1023}, 1022, {{5, 1021}, {1023, 1020}}, 3},
        // The bad candidate 1021 is counted as it is stepped over and again
        // as a bad block.
        {"5 and 1021", {5, 1021}, 1023, {{5, 1022}, {1021, 1020}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartWithImage();
        EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
        ASSERT_FALSE(PowerUp({c.bad}));
        EXPECT_EQ(Ce().m_socket[0].m_BBFIBlk, c.tableBlock);
        EXPECT_EQ(Translate(1003)[0], c.tableBlock);
        for (auto r : c.replaced) {
            EXPECT_EQ(Entry(0, r.first), r.second);
            EXPECT_EQ(Translate(r.first)[0], r.second);
        }
        EXPECT_EQ(Entry(0, 6), 0xFFFF);
        EXPECT_EQ(Translate(6)[0], 6u);
        const u8* table = Ce().m_pBBFI[0];
        EXPECT_EQ(u32(table[0] | table[1] << 8), c.count);
        EXPECT_TRUE(NewSocketFailReports().empty());
    }
}

TEST_F(WindowsCe, EntriesOnThisDeviceAndOnSixteenBitPages) {
    StartWithImage();
    ASSERT_FALSE(PowerUp({}));
    u8* table = Ce().m_pBBFI[0];
    // 8-bit, W = 2048: block 1023's entry is spare byte 0..1 of table page 1.
    EXPECT_EQ(Ce().GetPointerToBlockInBBFI(table, 1023) - table, 2048);
    // No page is completed: the spare area after the entries stays erased.
    EXPECT_EQ(table[2050], 0xFF);
    EXPECT_EQ(table[2048 + 8], 0xFF);

    geometry.mainWords = 1024;
    geometry.spareWords = 32;
    geometry.dataWidth = 16;
    StartWithImage();
    ASSERT_FALSE(PowerUp({}));
    table = Ce().m_pBBFI[0];
    EXPECT_EQ(Ce().GetPointerToBlockInBBFI(table, 1023) - table, 2112);
    // Block 1022 completes page 1: its spare area holds the image's first
    // spare bytes, then the code of the page's first 512 bytes at 8..10.
    const u8* spare = table + 2048;
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(spare[i], EngineBench::ImagePage(0, 0)[2048 + i]) << i;
    make_ecc_512(table);
    EXPECT_EQ(Bytes(spare + 8, spare + 11), Bytes(ecc_gen, ecc_gen + 3));
}

TEST_F(WindowsCe, PagesAreShiftedByOne) {
    StartWithImage();
    ASSERT_FALSE(PowerUp({{5, 1023}}));
    auto w = EngineBench::ImageWindow(0, 2);
    auto image = [&](u32 b, u32 p) {
        const u8* at = EngineBench::ImagePage(b, p);
        return Bytes(at, at + PageBytes());
    };
    EXPECT_EQ(Page(0, 0, 0, *w), image(0, 1));
    EXPECT_EQ(Page(0, 63, 0, *w), image(1, 0));
    // The window's last block: the next block's first page through the host.
    EXPECT_EQ(Page(1, 63, 0, *w), image(2, 0));
    EXPECT_EQ(Page(1003, 0, 2, *w), image(0, 0));
    Bytes tablePage = Page(1003, 1, 0, *w);
    EXPECT_EQ(Bytes(tablePage.begin(), tablePage.begin() + 2), (Bytes{3, 0}));
    EXPECT_EQ(Raised([&] { Page(1003, 64, 0, *w); }).code, 553u);
}

TEST_F(WindowsCe, TooManyBadBlocksAtTheTopFailTheSocket) {
    StartWithImage();
    std::vector<u32> bad;
    for (u32 b = 1004; b < 1024; ++b) bad.push_back(b);
    EXPECT_FALSE(PowerUp({{}, {}, {}, bad}));
    EXPECT_EQ(EventLogLines("Number of bad blocks exceeds maximum on dut1"), 1);
    auto reports = NewSocketFailReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 8u);
}

TEST_F(WindowsCe, RefusesATableTheTableBlockCannotHold) {
    geometry.pagesPerBlock = 2;  // one table page of 2112 bytes for 1024 entries plus the count
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    MakeImage(8, [](u32, u32, u32) { return u8(1); });
    Build(16);
    EXPECT_EQ(Raised([&] { Scheme()->Initialize(); }).code, 552u);
}

}  // namespace
