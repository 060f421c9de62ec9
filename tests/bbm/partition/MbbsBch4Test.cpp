// Scheme 249: boot loader partitions in groups, the table blocks counted down
// from the table location, the settings it refuses, and the read-back of
// its tables (a table counts by its pattern alone).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BBMgr_MBBS_MPF_BCH4.h"
#include "Bch4BitsM13.h"
#include "PartitionFixture.h"

namespace {

constexpr u32 kNo = 0xFFFFFFFF;

struct Row {
    u32 start, length, size;
};

using partitiontest::Blocks;

class MbbsBch4 : public partitiontest::PartitionFixture {
protected:
    void SetRows(const std::vector<Row>& rows) {
        for (size_t j = 0; j < rows.size(); ++j) {
            const std::string prefix = "ALG_MBBS: Partition " + std::to_string(j) + " ";
            Host().SetSetting(prefix + "Start", rows[j].start);
            Host().SetSetting(prefix + "Length", rows[j].length);
            Host().SetSetting(prefix + "Size", rows[j].size);
        }
    }
    // Boot partition of two groups of 3, then a skip partition.
    void TwoRows() { SetRows({{0, 6, 6}, {6, 5, 8}}); }
    BBMgr_MBBS_MPF_BCH4* Bch4() { return static_cast<BBMgr_MBBS_MPF_BCH4*>(Scheme()); }

    // The device page the scheme hands socket index s for page 0 of a table block.
    std::vector<u8> TablePage(u32 logical, int s) {
        auto window = ImageWindow(logical, 1);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(logical, 0, mode, data, window->info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        if (!data[s]) return {};
        return std::vector<u8>(data[s], data[s] + PageBytes());
    }
    // Hands every socket `page` as table page `index`, as the table scan
    // reads it (one 16-bit word per byte on this 8-bit device).
    int ReadBack(int index, const std::vector<u8>& page) {
        std::vector<u16> words(page.begin(), page.end());
        u16* data[MAX_SOCKETS] = {words.data(), words.data(), words.data(), words.data()};
        return Scheme()->BB_TableAnalyzeResult(index, data);
    }
};

TEST_F(MbbsBch4, GroupsSkipAndTableBlocks) {
    TwoRows();
    BuildInitialized(249);
    EXPECT_FALSE(PowerUp({{1, 7, 1023}, {}, {}, {}}));
    const struct {
        const char* what;
        u32 logical, socket0, socket1;
    } cases[] = {
        {"a good block of a group stays", 0, 0, 0},
        {"a bad block of a group is left out", 1, kNo, 1},
        {"the second group", 4, 4, 4},
        {"skip: before the bad block", 6, 6, 6},
        {"skip: past the bad block", 7, 8, 7},
        {"main table: first good candidate", 1023, 1022, 1023},
        {"mirror: the next good candidate", 1022, 1021, 1022},
        {"outside every partition", 20, kNo, kNo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto physical = Translate(c.logical);
        EXPECT_EQ(physical[0], c.socket0);
        EXPECT_EQ(physical[1], c.socket1);
    }
    EXPECT_TRUE(Host().SocketFailReports().empty());
    EXPECT_EQ(Scheme()->BB_QueryStyle(), BBMARK_TABLE);
    EXPECT_EQ(Scheme()->BB_TableGetNumPages(), 4);
    EXPECT_FALSE(Scheme()->HasSpecialBBmark());
}

TEST_F(MbbsBch4, ShortagesFailJustThatSocket) {
    const struct {
        const char* what;
        std::vector<Row> rows;
        u32 reserved;
        std::vector<u32> bad;
        const char* line;
    } cases[] = {
        {"a group with one good block", {{0, 6, 6}}, 4, {1, 2}, nullptr},
        {"a group of three bad blocks", {{0, 6, 6}}, 4, {3, 4, 5}, "Not enough blocks in partition 0 on SKT 4 \n"},
        {"one good table candidate", {{0, 6, 6}}, 2, {1023}, nullptr},
        {"no good table candidate", {{0, 6, 6}}, 2, {1022, 1023}, "Not enough blocks to store BBTable on SKT 4 \n"},
        // The skip pushes the partition's last data block onto the mirror
        // table's block; a block the job does not program may go there.
        {"a partition ending below the candidates", {{0, 3, 3}, {3, 1010, 1017}}, 4, {500}, nullptr},
        {"skip pushing a spare block onto the mirror's block", {{0, 3, 3}, {3, 1010, 1019}}, 4, {500}, nullptr},
        {"skip pushing a data block onto the mirror's block", {{0, 3, 3}, {3, 1019, 1020}}, 4, {500},
         "Partition blocks share the BB-Table blocks on SKT 4 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        Host().SetAllBlockFlags(1, true);  // the host's selection of a fresh job
        SetRows(c.rows);
        Host().SetSetting("BB-Table reserved block number", c.reserved);
        BuildInitialized(249);
        PowerUpExpectingSocket0(c.bad, c.line);
        DestroyScheme();
        for (u32 j = 0; j < 2; ++j)
            for (const char* kind : {"Start", "Length", "Size"})
                Host().RemoveSetting("ALG_MBBS: Partition " + std::to_string(j) + " " + kind);
    }
}

// A partition over the table logical blocks gives them up to the tables
// (the host is warned when it selects them); a socket fails only where a
// block the job programs would share a table's device block.
TEST_F(MbbsBch4, TableBlocksTakeTheirPlaceOverAPartition) {
    SetRows({{0, 3, 3}, {3, 10, 1021}});
    Host().SetAllBlockFlags(1, false);
    for (u32 b = 0; b < 8; ++b) Host().SetBlockFlag(1, b, 1);
    BuildInitialized(249);
    EXPECT_EQ(EventLogLinesWith("Warning: BBT reserved block"), 0);
    EXPECT_FALSE(PowerUp({{}, {1023}, {}, {}}));
    EXPECT_EQ(EventLogLinesWith("Partition blocks share the BB-Table blocks"), 0);
    EXPECT_EQ(Host().SocketFailReports().size(), 0u);
    EXPECT_EQ(Translate(1023)[0], 1023u);
    EXPECT_EQ(Translate(1022)[0], 1022u);
    EXPECT_EQ(Translate(1023)[1], 1022u);  // the main table below a bad 1023
    EXPECT_EQ(Translate(1022)[1], 1021u);
    Host().SetAllBlockFlags(1, true);
}

TEST_F(MbbsBch4, RefusedLayoutsAndSettings) {
    const struct {
        const char* what;
        bbmtest::Geometry geometry;
        std::vector<std::pair<std::string, u32>> settings;
        const char* message;
    } cases[] = {
        {"a small-page device", {1024, 1024, 32, 20, 512, 16, 8}, {}, "This BBM only support large page device."},
        {"more blocks than a map page holds", {8196, 1024, 64, 20, 2048, 64, 8}, {}, "BBTable format is wrong."},
        {"a boot partition not made of groups", {}, {{"MBBS BCH4: Blocks Group for U-Boot", 4}},
         "U-Boot Size must be multiple of Blocks Group."},
        // Mended: a group of 0 blocks would divide by zero.
        {"groups of no block", {}, {{"MBBS BCH4: Blocks Group for U-Boot", 0}},
         "U-Boot Size must be multiple of Blocks Group."},
        {"location past the device", {}, {{"BB-Table location", 1024}}, "BB-Table location or reserved block number error."},
        {"one reserved block", {}, {{"BB-Table reserved block number", 1}},
         "BB-Table location or reserved block number error."},
        {"reserved below block 0", {}, {{"BB-Table location", 2}, {"BB-Table reserved block number", 4}},
         "BB-Table location or reserved block number error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        geometry = c.geometry;
        TwoRows();
        for (const auto& s : c.settings) Host().SetSetting(s.first, s.second);
        const sim::HostException e = Refused(249);
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "..\\BBMgr_MBBS_MPF_BCH4");
        for (const auto& s : c.settings) Host().RemoveSetting(s.first);
    }
}

// A page with the pattern is the socket's table even when its parity no
// longer matches: the blocks only the table lists stay bad.
TEST_F(MbbsBch4, TableReadBackNeedsOnlyThePattern) {
    TwoRows();
    BuildInitialized(249);
    Scheme()->BB_InitialHandleBBMark();
    EXPECT_FALSE(PowerUp({{7, 900}, {}, {}, {}}));
    const std::vector<u8> written = TablePage(1023, 0);
    ASSERT_EQ(written.size(), 2112u);
    EXPECT_EQ(written[2108], 0x00);  // first version on a blank socket
    EXPECT_EQ(written[1], 0x3F);     // block 7
    EXPECT_EQ(written[225], 0xFC);   // block 900: byte 225, pair 0

    const struct {
        const char* what;
        int flipAt;  // -1: the page as written
        u8 flip;
        bool taken;
    } cases[] = {
        {"the page as written", -1, 0, true},
        // Block 12's pair becomes 00 (bad) and the parity no longer matches.
        {"a map byte changed", 3, 0x03, true},
        {"a parity byte changed", 512, 0x01, true},
        {"the pattern changed", 2105, 0x01, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> page = written;
        if (c.flipAt >= 0) page[c.flipAt] ^= c.flip;
        Scheme()->BB_InitialHandleBBMark();
        EXPECT_EQ(ReadBack(0, page), c.taken ? 0 : 1);  // 0: every socket has its table
        std::vector<u8> info(1024, 0);
        EXPECT_EQ(Scheme()->BB_GetBadBlockInfo(info.data()), c.taken ? 1 : 0);
        if (c.taken) {
            EXPECT_EQ(info[7], 0x0F);
            EXPECT_EQ(info[900], 0x0F);
            EXPECT_EQ(info[8], 0x00);
            EXPECT_EQ(info[12], c.flipAt == 3 ? 0x0F : 0x00);
        }
        // A table read back keeps its map, with the version one higher; a
        // new table starts from an all-good map with version 0, so nothing
        // of the page read back stays.
        EXPECT_FALSE(PowerUp({{}, {}, {}, {}}));
        const std::vector<u8> next = TablePage(1023, 1);
        EXPECT_EQ(next[2108], c.taken ? 0x01 : 0x00);
        EXPECT_EQ(next[1], c.taken ? 0x3F : 0xFF);
        EXPECT_EQ(next[3], c.flipAt == 3 ? 0xFC : 0xFF);
        EXPECT_EQ(next[0], 0xFF);
    }
}

TEST_F(MbbsBch4, VersionGrowsWrapsOrIsSet) {
    const struct {
        const char* what;
        u8 readVersion;
        bool initSetting;
        u8 written;
    } cases[] = {
        {"one higher", 0x07, false, 0x08},
        {"0xFF wraps to 0x00", 0xFF, false, 0x00},
        {"init version 5", 0x07, true, 0x05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        TwoRows();
        if (c.initSetting) Host().SetSetting("MBBS BCH4: BB-Table Init Version", 5);
        BuildInitialized(249);
        Scheme()->BB_InitialHandleBBMark();
        EXPECT_FALSE(PowerUp({{}, {}, {}, {}}));
        std::vector<u8> page = TablePage(1022, 0);  // the mirror
        page[2108] = c.readVersion;
        Scheme()->BB_InitialHandleBBMark();
        EXPECT_EQ(ReadBack(0, page), 0);
        EXPECT_FALSE(PowerUp({{}, {}, {}, {}}));
        EXPECT_EQ(TablePage(1023, 2)[2108], c.written);
        DestroyScheme();
        Host().RemoveSetting("MBBS BCH4: BB-Table Init Version");
    }
}

}  // namespace
