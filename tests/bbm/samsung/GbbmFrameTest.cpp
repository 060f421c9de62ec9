// The reserved-block frame beyond the three-block members: the partition,
// EPIA and four-sector table formats, the coded spare pieces, and the
// six-block variant (four RBA and two top control blocks, boot blocks
// skipped) driven through a member defined here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BBMgr_GBBMBase.h"
#include "GbbmPages.h"
#include "SchemeFixture.h"
#include "SectorParityEcc.h"
#include "WordHammingEcc.h"

namespace {

typedef std::vector<u8> Bytes;
constexpr char kFile[] = "..\\GbbmFrameTest";

Bytes Slice(const u8* at, size_t from, size_t bytes) { return Bytes(at + from, at + from + bytes); }

TEST(GbbmPages, PartitionPage) {
    // The 0xFF fill lets the last check see that writing stops after 16 + 2 x 16 = 48 bytes.
    Bytes page(512, 0xFF);
    // The second id has four different bytes and the length 0x70000 needs more than 16 bits, so a
    // wrong byte order or a cut value would show.
    const GbbmPages::PartitionEntry entries[2] = {{0x11, 0x22, 3, 4}, {0x01020304, 5, 6, 0x70000}};
    GbbmPages::WritePartitionPage(page.data(), entries, 2);
    const Bytes expect = {'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0x00, 0x10, 0x01, 0x00, 2, 0, 0, 0,
                          0x11, 0, 0, 0, 0x22, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,
                          0x04, 0x03, 0x02, 0x01, 5, 0, 0, 0, 6, 0, 0, 0, 0x00, 0x00, 0x07, 0x00};
    EXPECT_EQ(Slice(page.data(), 0, expect.size()), expect);
    EXPECT_EQ(page[expect.size()], 0xFF);
}

TEST(GbbmPages, EpiaPageTakesAtMost252BytesOfEachText) {
    // 88 bytes longer than a sector, so a text that ran past its field would be seen at byte 512.
    // The fields hold 252 bytes: 8 to 259 and 260 to 511.
    Bytes page(600, 0xFF);
    const std::string longText(300, 'L');
    GbbmPages::WriteEpiaPage(page.data(), 0x0A0B0C0D, 77, "ab", longText.c_str());
    EXPECT_EQ(Slice(page.data(), 0, 8), (Bytes{0x0D, 0x0C, 0x0B, 0x0A, 77, 0, 0, 0}));
    EXPECT_EQ(Slice(page.data(), 8, 4), (Bytes{'a', 'b', 0, 0xFF}));  // a short text ends at its terminator
    EXPECT_EQ(page[260], 'L');
    EXPECT_EQ(page[511], 'L');
    EXPECT_EQ(page[512], 0xFF);
}

TEST(GbbmPages, FourSectorTableOpensEverySector) {
    Bytes page(2048, 0xFF);
    std::vector<GbbmPages::RemapEntry> entries;
    // 128 entries are one more than a sector takes (4 + 127 x 4 = 512), so the last moves on to
    // offset 516, after the header of sector 1.
    for (u16 k = 0; k < 128; ++k) entries.push_back({u16(100 + k), k});
    GbbmPages::WriteRemapTable(page.data(), 4, entries.data(), u32(entries.size()));
    const Bytes header = {0xFE, 0xFC, 0x01, 0x00};
    for (u32 sector = 0; sector < 4; ++sector) EXPECT_EQ(Slice(page.data(), 512 * sector, 4), header);
    EXPECT_EQ(Slice(page.data(), 4 + 4 * 126, 4), (Bytes{226, 0, 126, 0}));  // last of sector 0
    EXPECT_EQ(Slice(page.data(), 516, 4), (Bytes{227, 0, 127, 0}));          // entry 127 opens sector 1
    EXPECT_EQ(page[520], 0xFF);
    EXPECT_EQ(page[1028], 0xFF);
}

TEST(GbbmPages, CodedSparePieces) {
    Bytes sector(512);
    for (size_t i = 0; i < sector.size(); ++i) sector[i] = u8(i * 31 + 5);
    u8 four[4], three[3];
    SectorParityEcc512(sector.data(), four);
    WordHammingEcc512(sector.data(), three);
    const Bytes opening = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
    struct Case {
        GbbmPages::LargeSpareCode code;
        Bytes tail;
    } cases[] = {
        {GbbmPages::LargeSpareCode::None, Bytes(8, 0xFF)},
        {GbbmPages::LargeSpareCode::SectorParity, {four[0], four[1], four[2], four[3], 0xFF, 0xFF, 0xFF, 0xFF}},
        {GbbmPages::LargeSpareCode::WordHamming, {three[0], three[1], three[2], 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        // Filled with zeros so that the 0xFF bytes of the piece must have been written and cannot
        // be left from the fill.
        Bytes piece(16, 0);
        GbbmPages::WriteLargeSparePiece(piece.data(), sector.data(), c.code);
        Bytes expect = opening;
        expect.resize(opening.size() + c.tail.size());
        std::copy(c.tail.begin(), c.tail.end(), expect.begin() + long(opening.size()));
        EXPECT_EQ(piece, expect);
    }
}

// ---------------------------------------------------------------- six blocks

constexpr u8 kSixKinds[] = {0, 1, 2, 3, 4, 5, 6};

// A six-block member: kind 5 an empty table, kind 6 an EPIA page.
class SixBlockMember : public BBMgr_GBBMBase {
public:
    using BBMgr_GBBMBase::BBMgr_GBBMBase;
    // Kept public and changeable: Layout() hands out a reference to it, so a test can alter a rule
    // after Initialize and the next page generation follows it. Being a member of the derived
    // class, it exists only once the base constructor has finished.
    GbbmLayout layout = {4, 2, 8, 4, 254, kSixKinds, sizeof kSixKinds, GbbmLayout::Small16MarksAt5And21,
                         GbbmPages::LargeSpareCode::SectorParity, false};

    void Initialize() override { ReadAndCheckSettings(BB_HERE); }
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override {
        TranslateBlock(logical, physical, BB_HERE);
    }
    u32 NumBlocksReadGet() override { return m_userBlocks; }
    // True means failure. The base step runs first, and if it fails the || skips
    // PCBBufferGenerate, so pages are not built on its results.
    bool BadBlocksReadNotify() override { return BadBlockMgr::BadBlocksReadNotify() || PCBBufferGenerate(); }
    bool PCBBufferGenerate() override { return GeneratePages(BB_HERE); }
    bool CalculateReplacementBlks() override { return CalculateReplacements(BB_HERE); }
    // Returns the scheme's own buffer, not a copy, so the pointer is of no use after DeleteObj.
    u8* KindPage(u32 kind, int s) { return m_kindPage[kind][s]; }

protected:
    const GbbmLayout& Layout() const override { return layout; }
    // Fills in the two kinds this member adds and leaves the others to the base. Kind 5 has no
    // entries, hence the null pointer with count 0.
    void BuildPageContent(u32 kind, int s, u8* page, SourcePlace caller) override {
        if (kind == kKind5)
            GbbmPages::WriteRemapTable(page, 1, nullptr, 0);
        else if (kind == kEpiaPage)
            GbbmPages::WriteEpiaPage(page, 1, 2, "x", "y");
        else
            BBMgr_GBBMBase::BuildPageContent(kind, s, page, caller);
    }
};

class SixBlocks : public bbmtest::SchemeFixture {
protected:
    // The RBA of 30 blocks, 1000 to 1029, ends a device made 1030 blocks long for it. geometry
    // must be set before Params() is called, and the object is allocated with a placement
    // argument, so the tests release it with DeleteObj instead of delete.
    SixBlockMember* Make() {
        Host().SetSetting("RBA area: Start block", 1000);
        Host().SetSetting("RBA area: Number of blocks", 30);
        Host().SetSetting("Unlocked area: Start block", 100);
        Host().SetSetting("UBA area: Start block", 0);
        Host().SetSetting("OS: Start block", 0);
        Host().SetSetting("OS: Number of blocks", 0);
        geometry.devBlocks = 1030;
        geometry.imgBlocks = 1030;
        auto* member = new (BadBlockMgr::ALIGNED_BUF_POOL) SixBlockMember(Params(), 0);
        member->Initialize();
        return member;
    }
    // Follows the order of a power-up: new devices, then the bad blocks, then the notice that
    // reading is done, after which the pages are built. The 1 is a socket mask, so socket 0 alone
    // gets the bad blocks; the result is true on failure.
    bool Hand(BadBlockMgr* scheme, const std::vector<u32>& bad) {
        scheme->NewDevicesNotify();
        for (u32 b : bad) scheme->ReportBadBlock(1, b);
        return scheme->BadBlocksReadNotify();
    }
};

TEST_F(SixBlocks, ControlBlocksReplacementsAndTables) {
    SixBlockMember* member = Make();
    EXPECT_EQ(member->m_blk_bad_max, 24u);
    EXPECT_EQ(member->NumBlocksProgGet(), 1006u);
    // The list has a bad block for each rule: 3 in the boot area, 50 locked, 500 unlocked, 1001
    // among the RBA control blocks, and the two highest, which push the top control blocks down to
    // 1027 and 1026.
    ASSERT_FALSE(Hand(member, {3, 50, 500, 1001, 1028, 1029}));
    EXPECT_TRUE(TraceHas(" m_first_UPCB_blk[0] = 1003 m_first_LPCB_blk[0] = 1027\n"));
    // Logical block, then its device block on socket 0 (bad blocks) and on
    // socket 1 (none): RBA blocks 1 to 4, top blocks 1 and 2, then user blocks.
    const u32 expect[][3] = {{1000, 1000, 1000}, {1001, 1002, 1001}, {1002, 1003, 1002}, {1003, 1004, 1003},
                             {1004, 1027, 1029}, {1005, 1026, 1028}, {50, 1025, 50},     {500, 1005, 500},
                             {49, 49, 49}};
    for (const auto& e : expect) {
        u32 physical[MAX_SOCKETS] = {e[0], e[0], e[0], e[0]};
        member->BlockNumTranslate(e[0], physical);
        EXPECT_EQ(physical[0], e[1]) << e[0];
        EXPECT_EQ(physical[1], e[2]) << e[0];
    }
    // Boot block 3 is in neither table.
    const u8* locked = member->KindPage(BBMgr_GBBMBase::kLockedTable, 0);
    EXPECT_EQ(Slice(locked, 0, 12), (Bytes{0xFE, 0xFC, 0x01, 0x00, 50, 0, 25, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    const u8* unlocked = member->KindPage(BBMgr_GBBMBase::kUnlockedTable, 0);
    EXPECT_EQ(Slice(unlocked, 0, 8), (Bytes{0xFE, 0xFC, 0x01, 0x00, 0xF4, 0x01, 5, 0}));
    // The other sectors of a four-sector table open with the header too.
    EXPECT_EQ(Slice(unlocked, 1536, 4), (Bytes{0xFE, 0xFC, 0x01, 0x00}));
    // Every kind carries the coded spare piece over its sector image.
    const u8* partition = member->KindPage(BBMgr_GBBMBase::kPartitionPage, 0);
    EXPECT_EQ(Slice(partition, 0, 16), (Bytes{'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0, 0x10, 1, 0, 0, 0, 0, 0}));
    // Kinds 5 and 6 are included, so the spare code must cover the member's own content too,
    // computed over the finished sector.
    for (u32 kind = 0; kind < 7; ++kind) {
        const u8* page = member->KindPage(kind, 0);
        u8 code[4];
        SectorParityEcc512(page, code);
        EXPECT_EQ(Slice(page, 2048 + 8, 4), Bytes(code, code + 4)) << kind;
    }
    member->DeleteObj();
}

TEST_F(SixBlocks, LargeKindsAboveFourRefusedWhereTheLayoutSaysSo) {
    SixBlockMember* member = Make();
    // Takes effect although Initialize has run, because the kinds are checked when Hand builds the
    // pages. Kind 5 is the first above 4, as the trace shows.
    member->layout.largeKindsUpTo4 = true;
    sim::HostException e = Raised([&] { Hand(member, {}); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(std::string(e.message), "Not a special block.");
    EXPECT_TRUE(TraceHas("special_block = 5\n"));
    member->DeleteObj();
}

TEST_F(SixBlocks, SixteenBitSmallPagesMarkSpareBytes5And21) {
    geometry.pagesPerBlock = 32;
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    geometry.dataWidth = 16;
    Host().SetOption(8, 1);  // keep buffer byte order as written
    SixBlockMember* member = Make();
    ASSERT_FALSE(Hand(member, {}));
    // 512 words of two bytes put the spare area at byte 1024. Its 32 bytes have one mark in either
    // half, at byte 5 of 16.
    const u8* spare = member->KindPage(BBMgr_GBBMBase::kLockedPcb, 0) + 1024;
    for (u32 i = 0; i < 32; ++i) EXPECT_EQ(spare[i], i == 5 || i == 21 ? 0xFE : 0xFF) << i;
    member->DeleteObj();
}

}  // namespace
