// Scheme 163: the HiFFS boot area, replacement area and map blocks. The map
// sectors and their spare codes against the worked example, the boot area's
// skip mapping and its padding limit, replacements from the device's top,
// and the map blocks kept off bad blocks.
#include <gtest/gtest.h>

#include <vector>

#include "BBMgr_HiFFS_ADI.h"
#include "ByteOrder.h"
#include "HiFFSSpareTagCode.h"
#include "SchemeFixture.h"
#include "WordHammingEcc.h"

// Drives scheme 163 from its two settings through power-up to translated block numbers and map
// page contents. Initialization fixes the layout: user area, two map copies and the replacement
// area at the device's top. Power-up then places replacements and map copies for each socket by
// its own bad blocks. The map sector read back must agree with the translation, as both describe
// the same placement.
int BBRegister_BBMgr_HiFFS_ADI();

namespace {

typedef std::vector<u8> Bytes;
constexpr u32 kId = 163;
// Values of a map entry: a block not in use, one holding a map copy, and a bad one. A block that
// serves as a replacement holds the number of the user block it replaces instead.
constexpr u32 kFree = 0x00FFFFFF, kMap = 0x00FFFFFC, kBad = 0x00FFFFF9;

class AdiHiffs : public bbmtest::SchemeFixture {
protected:
    AdiHiffs() { BBRegister_BBMgr_HiFFS_ADI(); }
    BBMgr_ADI_HiFFS& Adi() { return *static_cast<BBMgr_ADI_HiFFS*>(Scheme()); }

    // The settings go in before the build because Initialize reads them; a missing one raises
    // there.
    void Start(u32 bootBlocks, u32 version = 0) {
        Host().SetSetting("HiFFS Version", version);
        Host().SetSetting("BootCode SizeBlock", bootBlocks);
        BuildInitialized(kId);
    }
    Bytes Page(u32 block, u32 page, int socket) {
        auto w = ImageWindow(block, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, w->info);
        return Bytes(data[socket], data[socket] + PageBytes());
    }
    static u32 Word(const Bytes& page, u32 at) { return ByteOrder::GetLe32(page.data() + at); }
    // Entries follow three header words, and entry e stands for device block m_RBAStart + e, here
    // 1002 + e.
    static u32 Entry(const Bytes& page, u32 e) { return Word(page, 12 + 4 * e); }
};

TEST_F(AdiHiffs, SpareTagCodeVectors) {
    struct Case {
        u8 fill;
        Bytes code;
    };
    // The two codes differ only in the third byte. The first, for a tag of 0xFF bytes, is what the
    // map page's spare holds at 11, 12 and 14.
    for (const Case& c : {Case{0xFF, {0xFF, 0xFF, 0x00}}, Case{0x00, {0xFF, 0xFF, 0x30}}}) {
        const Bytes tag(6, c.fill);
        u8 code[3];
        HiFFSSpareTagCode(tag.data(), code);
        EXPECT_EQ(Bytes(code, code + 3), c.code);
    }
}

TEST_F(AdiHiffs, WorkedExampleMapSectors) {
    Start(4);
    ASSERT_FALSE(PowerUp({}));
    EXPECT_EQ(Adi().m_RBAStart, 1002u);
    EXPECT_EQ(Adi().m_UBASize, 1002u);
    // One entry for each block from 1002 to 1023: 1024 - 1002 = 22. The 1004 programmed blocks are
    // the 1002 user blocks and two map copies.
    EXPECT_EQ(Adi().m_MapEntries, 22u);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(Translate(1002)[0], 1002u);
    EXPECT_EQ(Translate(1003)[0], 1003u);
    EXPECT_EQ(Scheme()->NumWordsProgPerPageGet(1002, 0), 2048u + 64u);

    // The sum of the three header words and 120 entries modulo 2^32: 0x5DB3C70E + 2 * 0x00FFFFFC +
    // 20 * 0x00FFFFFF - 98, the 98 unused entries counting as -1 each, is 0x73B3C690. Copy 1 has
    // its copy number 1 at offset 4, hence one more.
    const u32 sums[2] = {0x73B3C690u, 0x73B3C691u};
    for (u32 copy = 0; copy < 2; ++copy) {
        SCOPED_TRACE(copy);
        const Bytes page = Page(1002 + copy, 0, 0);
        EXPECT_EQ(Bytes(page.begin(), page.begin() + 4), (Bytes{0x0E, 0xC7, 0xB3, 0x5D}));
        EXPECT_EQ(Word(page, 4), copy);
        EXPECT_EQ(Word(page, 8), 0u);
        for (u32 e = 0; e < 120; ++e) EXPECT_EQ(Entry(page, e), e < 2 ? kMap : e < 22 ? kFree : 0xFFFFFFFFu) << e;
        EXPECT_EQ(Word(page, 508), sums[copy]);
        u8 hamming[3];
        WordHammingEcc512(page.data(), hamming);
        const Bytes spare(page.begin() + 2048, page.end());
        Bytes expect(64, 0xFF);
        expect[8] = hamming[0], expect[9] = hamming[1], expect[10] = hamming[2];
        // Byte 13 stays 0xFF: the tag code is not contiguous but skips it.
        expect[11] = 0xFF, expect[12] = 0xFF, expect[14] = 0x00;
        EXPECT_EQ(spare, expect);
        EXPECT_EQ(Page(1002 + copy, 1, 0), Bytes(PageBytes(), 0xFF)) << "page 1 holds no sector";
    }
}

TEST_F(AdiHiffs, ReplacementsAndMapBlocksPerSocket) {
    struct Case {
        const char* what;
        std::vector<u32> bad;
        std::vector<std::pair<u32, u32>> translate;  // socket 0
        std::vector<std::pair<u32, u32>> entries;
    };
    const Case cases[] = {
        {"user block 100", {100}, {{100, 1023}, {1002, 1002}}, {{21, 100}, {0, kMap}, {1, kMap}}},
        {"100 and 1023", {100, 1023}, {{100, 1022}}, {{21, kBad}, {20, 100}}},
        // Map copies go to the first good blocks: never onto 1003.
        {"1002 and 1003 bad", {1002, 1003}, {{1002, 1004}, {1003, 1005}},
         {{0, kBad}, {1, kBad}, {2, kMap}, {3, kMap}, {4, kFree}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(4);
        ASSERT_FALSE(PowerUp({c.bad}));
        for (auto t : c.translate) EXPECT_EQ(Translate(t.first)[0], t.second) << t.first;
        // Socket 1 has no bad blocks and keeps block 100 in place, so one socket's replacements do
        // not leak into another's.
        EXPECT_EQ(Translate(100)[1], 100u);
        // Logical block 1002 names map copy 0 wherever it lies; in the last case it is on device
        // block 1004.
        const Bytes sector = Page(1002, 0, 0);
        for (auto e : c.entries) EXPECT_EQ(Entry(sector, e.first), e.second) << "entry " << e.first;
    }
}

TEST_F(AdiHiffs, MapImageBlocksFollowTheUserAreaOfAShortImage) {
    geometry.imgBlocks = 32;
    Start(4);
    // The 22 top blocks are taken off the image's size too: 32 - 22 = 10, so image blocks 10 and
    // 11 carry the map copies for device blocks from 1002 on.
    EXPECT_EQ(Adi().m_UBASize, 10u);
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 10));
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 11));
    ASSERT_FALSE(PowerUp({{1002}}));
    EXPECT_EQ(Translate(10)[0], 1003u);
    EXPECT_EQ(Translate(11)[0], 1004u);
    EXPECT_EQ(Translate(10)[1], 1002u);
    EXPECT_EQ(Entry(Page(10, 0, 0), 0), kBad);
}

TEST_F(AdiHiffs, BootAreaSkipsAndItsPadding) {
    Start(7);
    for (u32 b = 0; b < 7; ++b) EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 7));
    // Boot code of seven blocks has device blocks 0..7, one to spare. With 3 bad, logical 3..6
    // move up to 4..7.
    ASSERT_FALSE(PowerUp({{3}}));
    EXPECT_TRUE(NewSocketFailReports().empty());
    EXPECT_EQ(Translate(2)[0], 2u);
    EXPECT_EQ(Translate(3)[0], 4u);
    EXPECT_EQ(Translate(6)[0], 7u);
    EXPECT_EQ(Translate(7)[0], 0xFFFFFFFFu);

    Start(7);
    // With 3 and 5 bad only six good blocks remain for seven, so the log reports a need of 1.
    PowerUp({{3, 5}});
    EXPECT_EQ(NewSocketFailReports().size(), 1u);
    EXPECT_EQ(EventLogLinesWith("There are too many bad blocks in boot partition on the device need:1 blocks"), 1);
}

TEST_F(AdiHiffs, SettingsThatDoNotFit) {
    struct Case {
        u32 boot;
        bool version;
        const char* message;
    };
    // Boot code 8 would reach image block 7, which has no device block.
    const Case cases[] = {
        {8, true, "BootCode SizeBlock 8 exceeds 7 blocks"},
        {4, false, "Missing parameter: HiFFS Version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Settings outlive a case, so the version is removed first and put back only where the
        // case wants it.
        Host().RemoveSetting("HiFFS Version");
        if (c.version) Host().SetSetting("HiFFS Version", 0);
        Host().SetSetting("BootCode SizeBlock", c.boot);
        Build(kId);
        const u32 before = Host().SetBlockFlagCount();
        const auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "..\\BBMgr_HiFFS_ADI");
        // An unchanged call count shows that the refusal comes before the first block flag is
        // touched, not merely that flags were restored.
        EXPECT_EQ(Host().SetBlockFlagCount(), before);
    }
}

}  // namespace

namespace {

TEST_F(AdiHiffs, ImageBlocksOfTheReservedAreaAreNotWritten) {
    Start(4);
    // A full image has data for 1004..1023 as well, but those device blocks belong to replacements
    // and would be overwritten by it.
    for (u32 b = 1004; b < 1024; ++b) EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1001));
}

}  // namespace
