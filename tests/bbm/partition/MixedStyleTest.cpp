// Scheme 156: partition styles from the settings and the packed attribute,
// translation by style (reverse skip included), the swap of block 0 and the
// map block while programming, the map pages and their read-back, and the
// layouts it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BBMgr_MixedStyleMPF.h"
#include "PartitionFixture.h"
#include "ReedSolomonEcc10.h"

namespace {

constexpr u32 kNo = 0xFFFFFFFF;

struct Row {
    u32 start, end, length, style;  // style kNo: not given
    u32 attribute = kNo;             // kNo: not given
};

class Mixed : public partitiontest::PartitionFixture {
protected:
    void SetRows(const std::vector<Row>& rows) {
        SetPartitions({});
        for (size_t j = 0; j < rows.size(); ++j) {
            const std::string prefix = "QMP Partition " + std::to_string(j + 1) + " ";
            Host().SetSetting(prefix + "Start", rows[j].start);
            Host().SetSetting(prefix + "End", rows[j].end);
            Host().SetSetting(prefix + "Length", rows[j].length);
            if (rows[j].style != kNo) Host().SetSetting(prefix + "Style", rows[j].style);
            else Host().RemoveSetting(prefix + "Style");
            if (rows[j].attribute != kNo) Host().SetSetting(prefix + "Attribute", rows[j].attribute);
            else Host().RemoveSetting(prefix + "Attribute");
        }
    }
    BBMgr_MixedStyleMPF* Mix() { return static_cast<BBMgr_MixedStyleMPF*>(Scheme()); }
    void SetOperation(u32 op) { Host().SetCurrentOperation(op); }
};

TEST_F(Mixed, StyleAndLimitFromSettingsOrAttribute) {
    const struct {
        const char* what;
        Row row;
        u32 style, maxBB;
        bool packed;
    } cases[] = {
        {"attribute 0x82 with limit 10", {0, 9, 4, kNo, 0x000A0082}, 2, 10, true},
        {"attribute style 1, limit all ones: the style's default", {0, 9, 4, kNo, 0xFFFF0001}, 1, 6, false},
        {"attribute low byte 0xFF: style 1", {0, 9, 4, kNo, 0x000500FF}, 1, 5, false},
        {"style setting wins over the attribute", {0, 9, 4, 3, 0x00000082}, 3, 0, false},
        {"style 0 default limit", {0, 9, 4, 0}, 0, 9, false},
        {"style 3 default limit", {0, 9, 4, 3}, 3, 8, false},
        {"nothing given: style 1", {0, 9, 4, kNo}, 1, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Block 0 one to one in partition 1 (a map block takes its place while
        // programming), the partition under test as partition 2 at block 10.
        Row row = c.row;
        row.start += 10, row.end += 10;
        SetRows({{0, 9, 10, 0}, row});
        BuildInitialized(156);
        EXPECT_EQ(Mix()->m_PartStyle[1], c.style);
        EXPECT_EQ(Mix()->m_PartMaxBB[1], c.maxBB);
        EXPECT_EQ(Mix()->m_NoPadding[1], c.packed);
        DestroyScheme();
    }
}

TEST_F(Mixed, TranslationByStyle) {
    // 0-3 one to one, 4-9 skip, 10-17 map with reverse skip (6 data blocks
    // at 12-17), 18-21 map one to one.
    SetRows({{0, 3, 4, 0}, {4, 9, 4, 1}, {10, 17, 6, 2}, {18, 21, 4, 3}});
    BuildInitialized(156);
    EXPECT_FALSE(PowerUp({{2, 5, 16, 13, 19}, {}, {}, {}}));
    SetOperation(13);  // verify: nothing swapped
    const struct {
        u32 logical, socket0, socket1;
    } cases[] = {
        {2, 2, 2},       // one to one, bad or not
        {4, 4, 4},   {5, 6, 5}, {7, 8, 7},                          // skip past 5
        {17, 17, 17}, {16, 15, 16}, {15, 14, 15}, {14, 12, 14},    // down past 16 and 13
        {12, 10, 12}, {19, 19, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logical);
        const auto physical = Translate(c.logical);
        EXPECT_EQ(physical[0], c.socket0);
        EXPECT_EQ(physical[1], c.socket1);
    }
    // Mended: a spare block of the reverse partition is in no partition's
    // data and has no device block (a read of the image passes over it).
    EXPECT_EQ(Translate(11)[0], kNo);
    EXPECT_EQ(Translate(30)[2], kNo);
    EXPECT_EQ(Scheme()->BB_QueryStyle(), BBMARK_TABLE);
    EXPECT_EQ(Scheme()->BB_TableGetNumPages(), 6);
    int block = 0, page = 0;
    EXPECT_TRUE(Scheme()->BB_TableQueryPage(5, block, page));
    EXPECT_EQ(block, 17);
    EXPECT_EQ(page, 0);
}

TEST_F(Mixed, ReverseSkipBelowBlockZeroRaisesOnActiveSockets) {
    // Limits of 10, so no socket is failed for its bad blocks.
    SetRows({{0, 1, 2, 0, 0x000A0000}, {2, 5, 3, 2, 0x000A0000}});
    BuildInitialized(156);
    EXPECT_FALSE(PowerUp({{1, 2, 3, 4}, {}, {}, {}}));
    SetOperation(13);
    EXPECT_EQ(Raised([&] { Translate(3); }).code, 40u);
    Host().SetSocketActive(0, false);
    EXPECT_EQ(Translate(3)[0], kNo);
    EXPECT_EQ(Translate(3)[1], 3u);
}

TEST_F(Mixed, MapBlockChangesPlacesWithBlockZeroWhileProgramming) {
    SetRows({{0, 3, 4, 0}, {4, 7, 4, 3}});
    BuildInitialized(156);
    EXPECT_EQ(Mix()->m_BBMapBlock, 7u);
    EXPECT_FALSE(PowerUp({{}, {}, {}, {}}));
    for (u32 op : {3u, 10u}) {
        SetOperation(op);
        EXPECT_EQ(Translate(0)[0], 7u);
        EXPECT_EQ(Translate(7)[0], 0u);
        EXPECT_EQ(Translate(3)[0], 3u);
    }
    SetOperation(13);
    EXPECT_EQ(Translate(0)[0], 0u);
    // Mended: with block 0 not programmed the map block keeps its place, so
    // it is still written and block 0 is not.
    SetOperation(3);
    Host().SetBlockFlag(BLOCK_FLAG_PROGRAM, 0, 0);
    EXPECT_EQ(Translate(7)[0], 7u);
    EXPECT_EQ(Translate(0)[0], 0u);
}

TEST_F(Mixed, MapPageCarriesEachSocketsBadBlocks) {
    SetRows({{0, 9, 10, 3}});
    BuildInitialized(156);
    EXPECT_FALSE(PowerUp({{5, 1023}, {}, {}, {}}));
    SetOperation(13);
    auto window = ImageWindow(0, 10);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    u8* data[MAX_SOCKETS] = {};
    Scheme()->PageDataGet(9, 0, mode, data, window->info);
    ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (int s : {0, 1}) {
        SCOPED_TRACE(s);
        ASSERT_NE(data[s], nullptr);
        std::vector<u8> expect(window->bytes.begin() + 9 * 64 * 2112, window->bytes.begin() + 9 * 64 * 2112 + 2112);
        for (u32 i = 0; i < 4; ++i) {
            std::fill(expect.begin() + 528 * i, expect.begin() + 528 * i + 512, 0xFF);
            if (i == 1) expect[528 + 512] = 0x01;
        }
        if (s == 0) expect[1] = 0xF3, expect[255] = 0x3F;
        const u8 pattern[4] = {0x31, 0x74, 0x62, 0x42};  // block 9 is not the last device block
        std::copy(pattern, pattern + 4, expect.begin() + 514);
        for (u32 i = 0; i < 4; ++i) ReedSolomonEcc10::Encode(expect.data() + 528 * i, expect.data() + 528 * i + 518);
        EXPECT_EQ(std::vector<u8>(data[s], data[s] + 2112), expect);
    }
    // A bad block of a one-to-one partition is left out on its socket only.
    Scheme()->PageDataGet(5, 3, mode, data, window->info);
    EXPECT_EQ(data[0], nullptr);
    EXPECT_NE(data[1], nullptr);
}

TEST_F(Mixed, ReadBackNeedsPatternAndParity) {
    SetRows({{0, 3, 4, 3}});
    BuildInitialized(156);
    EXPECT_FALSE(PowerUp({{2, 600}, {}, {}, {}}));
    SetOperation(13);
    auto window = ImageWindow(0, 4);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    u8* data[MAX_SOCKETS] = {};
    Scheme()->PageDataGet(0, 0, mode, data, window->info);
    const std::vector<u8> written(data[0], data[0] + 2112);
    const struct {
        const char* what;
        int flipAt;
        bool taken;
    } cases[] = {{"as written", -1, true}, {"a map byte", 7, false}, {"a parity byte", 520, false}, {"the pattern", 515, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> page = written;
        if (c.flipAt >= 0) page[c.flipAt] ^= 0x10;
        std::vector<u16> words(page.begin(), page.end());
        u16* pages[MAX_SOCKETS] = {words.data(), words.data(), words.data(), words.data()};
        Scheme()->BB_InitialHandleBBMark();
        EXPECT_EQ(Scheme()->BB_TableAnalyzeResult(0, pages), 1);
        std::vector<u8> info(1024, 0);
        EXPECT_EQ(Scheme()->BB_GetBadBlockInfo(info.data()), c.taken ? 1 : 0);
        if (c.taken) {
            EXPECT_EQ(info[2], 0x0F);
            EXPECT_EQ(info[600], 0x0F);
            EXPECT_EQ(info[3], 0x00);
        }
    }
}

TEST_F(Mixed, TooManyBadBlocksFailTheSocket) {
    SetRows({{0, 9, 8, 1, 0x00010001}});  // limit 1
    BuildInitialized(156);
    EXPECT_FALSE(PowerUp({{3, 4}, {}, {}, {}}));
    EXPECT_EQ(EventLogLines("There are too many bad blocks(2) in partition#0 on DUT0, only #1 BB allowed\n"), 1);
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports()[0].op, AlgorithmTypes::BBCHECK);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 0x1);
}

// Mended: answered per scheme object, not once for the module's lifetime.
TEST_F(Mixed, DisturbBlankCheckFollowsEachObjectsStyles) {
    SetRows({{0, 9, 8, 1}});
    BuildInitialized(156);
    EXPECT_EQ(Scheme()->BBMDisturbBlankCheck(), 0);
    DestroyScheme();
    SetRows({{0, 9, 8, 3}});
    BuildInitialized(156);
    EXPECT_EQ(Scheme()->BBMDisturbBlankCheck(), 1);
}

TEST_F(Mixed, RefusesLayoutsItCannotPlace) {
    const struct {
        const char* what;
        std::vector<Row> rows;
        bool deselectBlock0;
        const char* message;
    } cases[] = {
        {"an End past the device", {{0, 1024, 4, 1}}, false, "Partition End Address exceeds device size."},
        {"an End not given", {{0, kNo, 4, 1}}, false, "Partition End Address exceeds device size."},
        {"an unknown style", {{0, 9, 4, 4}}, false, "Invalid setting for \"QMP Partition 1 Style\""},
        {"more data than blocks", {{0, 9, 11, 1}}, false, "Partition#0: length exceeds the partition"},
        // Mended: a packed partition moves the next one's image blocks below
        // its Start, where no partition finds them.
        {"packing leaves image blocks unplaced", {{0, 9, 4, kNo, 0xFFFF0081}, {10, 19, 4, 1}}, false,
         "Partition#1: image block 4 cannot be placed"},
        // Mended: the map block would take block 0's place.
        {"map block with block 0 outside every partition", {{4, 9, 4, 3}}, false,
         "BB map block needs block 0 in a partition"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        SetRows(c.rows);
        if (c.deselectBlock0) Host().SetBlockFlag(BLOCK_FLAG_PROGRAM, 0, 0);
        const sim::HostException e = Refused(156);
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "..\\BBMgr_MixedStyleMPF");
        Host().SetBlockFlag(BLOCK_FLAG_PROGRAM, 0, 1);
    }
}

// The image blocks that cannot be placed matter only where this job
// programs them: an image that ends before them is served.
TEST_F(Mixed, UnplaceableDataBeyondTheImageIsServed) {
    const struct {
        const char* what;
        std::vector<Row> rows;
        u32 lastSelected;  // the host selects blocks 0 .. lastSelected
        const char* message;  // null: served
    } cases[] = {
        {"more data than blocks, image up to block 9", {{0, 9, 11, 1}}, 9, nullptr},
        {"more data than blocks, image up to block 10", {{0, 9, 11, 1}}, 10, "Partition#0: length exceeds the partition"},
        {"packing, image up to block 3", {{0, 9, 4, kNo, 0xFFFF0081}, {10, 19, 4, 1}}, 3, nullptr},
        {"packing, image up to block 4", {{0, 9, 4, kNo, 0xFFFF0081}, {10, 19, 4, 1}}, 4,
         "Partition#1: image block 4 cannot be placed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        Host().SetAllBlockFlags(1, false);
        for (u32 b = 0; b <= c.lastSelected; ++b) Host().SetBlockFlag(1, b, 1);
        SetRows(c.rows);
        if (c.message) {
            const sim::HostException e = Refused(156);
            EXPECT_EQ(e.code, 553u);
            EXPECT_EQ(e.message, c.message);
            continue;
        }
        BuildInitialized(156);
        EXPECT_FALSE(PowerUp({{}, {2}, {}, {}}));
        EXPECT_EQ(Translate(3)[1], 4u);
        DestroyScheme();
    }
    Host().SetAllBlockFlags(1, true);
}

TEST_F(Mixed, PackedPartitionAtTheEndTakesNoImageRoom) {
    // Partition 2 packed after partition 1: only valid when nothing follows
    // that the packing would move.
    SetRows({{0, 9, 4, 1}, {10, 19, 6, kNo, 0xFFFF0081}});
    BuildInitialized(156);
    EXPECT_EQ(Mix()->m_PartDataStart[1], 10u);
    EXPECT_FALSE(PowerUp({{}, {}, {}, {}}));
    SetOperation(13);
    EXPECT_EQ(Translate(12)[0], 12u);
}

}  // namespace
