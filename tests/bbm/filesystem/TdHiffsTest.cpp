// Scheme 214: the HiFFS replacement area with two map blocks. The map
// sectors against the worked example (entries, sums computed here from the
// format), the replacement of bad user blocks from the device's top, the
// image blocks that stand for the replacement area, and the limits.
#include <gtest/gtest.h>

#include <vector>

#include "BBMgr_TD_HIFFS.h"
#include "ByteOrder.h"
#include "HiFFSMapSector.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;
constexpr u32 kId = 214;
constexpr u32 kFree = 0x00FFFFFF, kMap = 0x00FFFFFC, kBad = 0x00FFFFF9;

class TdHiffs : public bbmtest::SchemeFixture {
protected:
    BBMgr_TD_HIFFS& Td() { return *static_cast<BBMgr_TD_HIFFS*>(Scheme()); }

    Bytes Page(u32 block, u32 page, int socket, BadBlockMgr::DATA_MODE_E* modeOut = nullptr) {
        auto w = ImageWindow(block, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, w->info);
        if (modeOut) *modeOut = mode;
        return Bytes(data[socket], data[socket] + PageBytes());
    }
    static u32 Word(const Bytes& page, u32 at) { return ByteOrder::GetLe32(page.data() + at); }
    static u32 Entry(const Bytes& page, u32 e) { return Word(page, 12 + 4 * e); }
    // The sum of the format, worked out word by word here.
    static u32 SumOf(const Bytes& page) {
        u32 sum = 0;
        for (u32 at = 0; at < 508; at += 4) sum += Word(page, at);
        return sum;
    }
};

TEST_F(TdHiffs, WorkedExampleWithoutBadBlocks) {
    BuildInitialized(kId);
    ASSERT_FALSE(PowerUp({}));
    EXPECT_EQ(Td().m_Map_LogBlk_1, 1003u);
    EXPECT_EQ(Td().m_Map_LogBlk_2, 1002u);
    EXPECT_EQ(Td().m_RBAStart, 1002u);
    EXPECT_EQ(Translate(1003)[0], 1003u);
    EXPECT_EQ(Translate(1002)[0], 1002u);

    BadBlockMgr::DATA_MODE_E mode;
    const Bytes second = Page(1002, 0, 0, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(Bytes(second.begin(), second.begin() + 4), (Bytes{0x0E, 0xC7, 0xB3, 0x5D}));
    EXPECT_EQ(Word(second, 4), 1u);
    EXPECT_EQ(Word(second, 8), 0u);
    for (u32 e = 0; e < 120; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(Entry(second, e), e < 2 ? kMap : e < 22 ? kFree : 0xFFFFFFFFu);
    }
    EXPECT_EQ(Bytes(second.begin() + 492, second.begin() + 508), Bytes(16, 0));
    // 0x5DB3C70E + 1 + 2 x 0x00FFFFFC + 20 x 0x00FFFFFF + 98 x 0xFFFFFFFF.
    EXPECT_EQ(Word(second, 508), 0x73B3C691u);
    EXPECT_EQ(Bytes(second.begin() + 512, second.end()), Bytes(second.size() - 512, 0xFF));

    const Bytes first = Page(1003, 0, 0);
    EXPECT_EQ(Word(first, 4), 0u);
    EXPECT_EQ(Word(first, 508), 0x73B3C690u);
    EXPECT_EQ(Bytes(first.begin() + 12, first.begin() + 492), Bytes(second.begin() + 12, second.begin() + 492));
    // Later pages of a map block are the image's.
    const Bytes later = Page(1003, 1, 0);
    const auto tag = PagePattern(1003, 1);
    EXPECT_EQ(Bytes(later.begin(), later.begin() + 4), Bytes(tag.begin(), tag.end()));
}

TEST_F(TdHiffs, BadUserBlocksTakeBlocksFromTheTop) {
    struct Case {
        const char* what;
        std::vector<u32> bad;
        std::vector<std::pair<u32, u32>> translate;  // logical -> device on socket 0
        std::vector<std::pair<u32, u32>> entries;    // entry -> value
    };
    const Case cases[] = {
        {"user block 100", {100}, {{100, 1023}, {101, 101}}, {{21, 100}, {20, kFree}}},
        {"100 and 1023", {100, 1023}, {{100, 1022}}, {{21, kBad}, {20, 100}}},
        {"map block 1002 bad", {1002}, {{1002, 1003}, {1003, 1004}}, {{0, kBad}, {1, kMap}, {2, kMap}, {3, kFree}}},
        {"two user blocks", {7, 9}, {{7, 1023}, {9, 1022}}, {{21, 7}, {20, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildInitialized(kId);
        ASSERT_FALSE(PowerUp({c.bad}));
        for (auto t : c.translate) {
            const auto got = Translate(t.first);
            EXPECT_EQ(got[0], t.second) << "logical " << t.first;
            if (t.first < 1002) {
                EXPECT_EQ(got[1], t.first) << "other sockets keep the block";
            }
        }
        for (u32 copy : {1002u, 1003u}) {
            const Bytes sector = Page(copy, 0, 0);
            for (auto e : c.entries) EXPECT_EQ(Entry(sector, e.first), e.second) << "entry " << e.first;
            EXPECT_EQ(Word(sector, 508), SumOf(sector));
            EXPECT_EQ(Entry(Page(copy, 0, 1), 21), kFree) << "socket 1 has no bad block";
        }
    }
}

TEST_F(TdHiffs, ReplacementAreaOfTheImageIsNotWritten) {
    // A whole-device image: its blocks 1004-1023 would land one to one on the
    // replacement blocks that hold the replaced user blocks.
    BuildInitialized(kId);
    for (u32 b = 1004; b < 1024; ++b) EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
    for (u32 b : {0u, 1001u, 1002u, 1003u}) EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;

    // A short image keeps every block: none reaches the area.
    geometry.imgBlocks = 32;
    BuildInitialized(kId);
    EXPECT_EQ(Td().m_Map_LogBlk_2, 10u);
    EXPECT_EQ(Td().m_Map_LogBlk_1, 11u);
    for (u32 b = 0; b < 32; ++b) EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
    ASSERT_FALSE(PowerUp({{1002}}));
    EXPECT_EQ(Translate(10)[0], 1003u);
    EXPECT_EQ(Translate(11)[0], 1004u);
    EXPECT_EQ(Translate(10)[1], 1002u);
}

TEST_F(TdHiffs, LimitsThatTheSectorOrTheImageCannotHold) {
    struct Case {
        u32 maxBad, imgBlocks, code;
        const char* message;
    };
    // 119 and 120 would put the area's last entries into the zero bytes.
    const Case cases[] = {
        {121, 1024, 553, "Too many bad block allowed"},
        {120, 1024, 553, "Too many bad block allowed"},
        {119, 1024, 553, "Too many bad block allowed"},
        {20, 21, 552, "Image of 21 blks cannot hold the 22 blk replacement area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxBad);
        geometry.maxBad = c.maxBad;
        geometry.imgBlocks = c.imgBlocks;
        Build(kId);
        const u32 setBefore = Host().SetBlockFlagCount();
        const auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "..\\BBMgr_TD_HIFFS");
        EXPECT_EQ(Host().SetBlockFlagCount(), setBefore);
    }
    geometry.maxBad = 118;
    geometry.imgBlocks = 1024;
    BuildInitialized(kId);
    ASSERT_FALSE(PowerUp({}));
    const Bytes sector = Page(Td().m_Map_LogBlk_1, 0, 0);
    EXPECT_EQ(Entry(sector, 119), kFree);
    EXPECT_EQ(Bytes(sector.begin() + 492, sector.begin() + 508), Bytes(16, 0));
}

}  // namespace
