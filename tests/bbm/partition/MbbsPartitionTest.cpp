// Scheme 243: partitions numbered from 0 with Start, Length and Size, each
// mapped by one of three strategies, and the mark-code table.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "PartitionFixture.h"
#include "../skip/SocketPages.h"

namespace {

constexpr u32 kNo = 0xFFFFFFFF;

struct MbbsRow {
    u32 start, length, size;
};

using partitiontest::Blocks;

class Mbbs : public partitiontest::PartitionFixture {
protected:
    void SetRows(const std::vector<MbbsRow>& rows) {
        for (size_t j = 0; j < rows.size(); ++j) {
            const std::string prefix = "ALG_MBBS: Partition " + std::to_string(j) + " ";
            Host().SetSetting(prefix + "Start", rows[j].start);
            Host().SetSetting(prefix + "Length", rows[j].length);
            Host().SetSetting(prefix + "Size", rows[j].size);
        }
    }
    // Partition 0 by strategy 1, 1 by strategy 2, 2 by strategy 3.
    void ThreeRows() { SetRows({{0, 8, 10}, {10, 6, 10}, {20, 5, 10}}); }
    std::vector<u32> Deselected() { return Host().BlocksFlagOff(1, geometry.devBlocks); }
};

TEST_F(Mbbs, DefaultStrategiesMapEachPartitionTheirWay) {
    ThreeRows();
    BuildInitialized(243);
    EXPECT_FALSE(PowerUp({{3, 12, 22}, {}, {}, {}}));
    struct Case {
        const char* what;
        u32 logical;
        u32 socket0, socket1;
    };
    const Case cases[] = {
        {"strategy 1: a good block stays", 2, 2, 2},
        {"strategy 1: a bad block is left out on its socket only", 3, kNo, 3},
        {"strategy 1: the next block stays", 4, 4, 4},
        {"strategy 2: a good pair stays", 11, 11, 11},
        {"strategy 2: the pair of a bad block is left out", 13, kNo, 13},
        {"strategy 2: the bad block itself", 12, kNo, 12},
        {"strategy 2: the next pair", 14, 14, 14},
        {"strategy 3: before the bad block", 21, 21, 21},
        {"strategy 3: skips the bad block", 22, 23, 22},
        {"strategy 3: the last block lands past End", 29, 30, 29},
        {"outside every partition", 40, kNo, kNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto physical = Translate(c.logical);
        EXPECT_EQ(physical[0], c.socket0);
        EXPECT_EQ(physical[1], c.socket1);
    }
    EXPECT_TRUE(Host().SocketFailReports().empty());
}

TEST_F(Mbbs, DeselectsWhatTheImageDoesNotFill) {
    ThreeRows();
    BuildInitialized(243);
    std::vector<u32> expect = Blocks(8, 10);
    for (u32 b : Blocks(16, 20)) expect.push_back(b);
    for (u32 b : Blocks(25, 1024)) expect.push_back(b);
    EXPECT_EQ(Deselected(), expect);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(Scheme()->BBMDisturbBlankCheck(), 1);
}

TEST_F(Mbbs, ShortagesFailJustThatSocket) {
    struct Case {
        const char* what;
        std::vector<u32> bad;  // on socket index 0
        const char* line;      // null: the socket passes
    };
    const Case cases[] = {
        {"strategy 1 with one good block left", Blocks(1, 10), nullptr},
        {"strategy 2: every pair broken", {10, 13, 14, 17, 19}, "Not enough blocks in partition 1 on SKT 4 \n"},
        {"strategy 2: one good pair", {10, 13, 14, 17}, nullptr},
        {"strategy 3: exactly the reserve", {20, 21, 22, 23, 24}, nullptr},
        {"strategy 3: one beyond the reserve", {20, 21, 22, 23, 24, 25}, "Not enough blocks in partition 2 on SKT 4 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        ThreeRows();
        BuildInitialized(243);
        PowerUpExpectingSocket0(c.bad, c.line);
        // The other sockets are mapped one to one.
        EXPECT_EQ(Translate(22)[1], 22u);
        DestroyScheme();
    }
}

TEST_F(Mbbs, ThePartitionWithoutAGoodBlockFailsTheSocketUnderStrategyOne) {
    SetRows({{0, 1, 2}, {2, 2, 4}});
    Host().SetSetting("ALG_MBBS: BBS 0 partition", 1);  // both by strategy 1
    BuildInitialized(243);
    EXPECT_FALSE(PowerUp({{}, {2, 3, 4, 5}, {}, {}}));
    EXPECT_EQ(EventLogLines("Not enough blocks in partition 1 on SKT 3 \n"), 1);
    EXPECT_EQ(Host().FailedMask(), 0x2);
}

TEST_F(Mbbs, StrategiesFollowTheSettings) {
    // Partition 0 by strategy 1, partitions 1 and 2 by strategy 2.
    ThreeRows();
    Host().SetSetting("ALG_MBBS: BBS 1 partition", 2);
    BuildInitialized(243);
    EXPECT_FALSE(PowerUp({{22}, {}, {}, {}}));
    EXPECT_EQ(Translate(22)[0], kNo);
    EXPECT_EQ(Translate(23)[0], kNo);
    EXPECT_EQ(Translate(24)[0], 24u);
}

TEST_F(Mbbs, AnUnpairedLastBlockAtTheDeviceEndIsLeftOut) {
    // Strategy 2 over blocks 1021-1023: the last block has no partner; its
    // pair would be block 1024, past the map.
    SetRows({{0, 1, 1}, {1021, 2, 3}});
    BuildInitialized(243);
    EXPECT_FALSE(PowerUp({}));
    EXPECT_EQ(Translate(1021)[0], 1021u);
    EXPECT_EQ(Translate(1022)[0], 1022u);
    EXPECT_EQ(Translate(1023)[0], kNo);
}

TEST_F(Mbbs, UnmappedSocketsAreLeftOutOfThePage) {
    ThreeRows();
    BuildInitialized(243);
    EXPECT_FALSE(PowerUp({{3}, {}, {}, {5}}));
    auto window = ImageWindow(0, 10);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[MAX_SOCKETS];
    Scheme()->PageDataGet(3, 7, mode, data, window->info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(data[0], nullptr);
    ASSERT_NE(data[1], nullptr);
    const auto pattern = PagePattern(3, 7);
    EXPECT_EQ(skiptest::Bytes(data[1], data[1] + 4), skiptest::Bytes(pattern.begin(), pattern.end()));
    EXPECT_EQ(data[2], data[1]);
    EXPECT_EQ(data[3], data[1]);
    skiptest::ExpectSharedImagePage(Scheme(), 4, 0, window->info, PagePattern(4, 0));
}

TEST_F(Mbbs, MarkCodeTable) {
    struct Case {
        const char* what;
        u32 valid, offset;
        std::vector<std::pair<u32, u16>> codes;  // the entries that are not 0
    };
    const Case cases[] = {
        {"default", 0, 0, {{0, 3}, {63, 15}}},
        {"marker offset", 1, 10, {{0, 3}, {10, 3}, {63, 15}}},
        {"offset given but not valid", 0, 10, {{0, 3}, {63, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThreeRows();
        Host().SetSetting("Special BB Mark Valid", c.valid);
        Host().SetSetting("Bad Block Marker Offset", c.offset);
        BuildInitialized(243);
        EXPECT_TRUE(Scheme()->HasSpecialBBmark());
        const u16* table = Scheme()->GetSpecialBBmark();
        ASSERT_NE(table, nullptr);
        std::vector<u16> expect(64, 0);
        for (auto code : c.codes) expect[code.first] = code.second;
        EXPECT_EQ(std::vector<u16>(table, table + 64), expect);
        DestroyScheme();
    }
}

TEST_F(Mbbs, RefusedSettings) {
    struct Case {
        const char* what;
        std::vector<MbbsRow> rows;
        u32 strategy1;
        const char* message;
    };
    const Case cases[] = {
        {"data larger than the partition", {{0, 11, 10}}, 1, "Partition size too small for data."},
        {"partition 1 overlapping partition 0", {{0, 8, 10}, {5, 2, 10}}, 1, "Partition overlap."},
        {"partition 2 overlapping partition 1", {{0, 8, 10}, {10, 2, 10}, {19, 1, 2}}, 1, "Partition overlap."},
        {"a partition past the device end", {{0, 8, 10}, {1020, 2, 5}}, 1,
         "Partition End Address exceeds device size."},
        {"a strategy partition past the arrays", {{0, 8, 10}}, 16,
         "Invalid setting for \"ALG_MBBS: BBS 1 partition\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        SetRows(c.rows);
        Host().SetSetting("ALG_MBBS: BBS 1 partition", c.strategy1);
        const sim::HostException e = Refused(243);
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "..\\BBMgr_MBBS_MPF");
        for (u32 j = 0; j < 3; ++j)
            for (const char* kind : {"Start", "Length", "Size"})
                Host().RemoveSetting("ALG_MBBS: Partition " + std::to_string(j) + " " + kind);
    }
}

}  // namespace
