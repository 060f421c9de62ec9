// The 1000-logical-block skip schemes 21 and 54: zones of 1024 blocks, the
// candidate block of each logical block, skipping from the zone's start,
// 21's zone check and mark offset, and 54's refusal to let a zone spill
// onto the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BlockRanges.h"
#include "SchemeFixture.h"

namespace {

std::vector<u32> BlockRun(u32 first, u32 count) { return bbmtest::Blocks({{first, first + count}}); }

class ZoneSkip : public bbmtest::SchemeFixture {
protected:
    void TwoZones() {
        geometry.devBlocks = 2048;
        geometry.imgBlocks = 2048;
        geometry.maxBad = 40;
    }
};

TEST_F(ZoneSkip, ProgramCountLeavesTheZoneSpares) {
    struct Case {
        u32 id, devBlocks, imgBlocks, count;
    };
    const Case cases[] = {
        {21, 1024, 1024, 1001}, {54, 1024, 1024, 1000}, {21, 2048, 2048, 2001},
        {54, 2048, 2048, 2000}, {21, 1024, 900, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " on " + std::to_string(c.devBlocks));
        geometry.devBlocks = c.devBlocks;
        geometry.imgBlocks = c.imgBlocks;
        BuildInitialized(c.id);
        EXPECT_EQ(Scheme()->NumBlocksProgGet(), c.count);
        EXPECT_EQ(Scheme()->NumBlocksReadGet(), c.count);
    }
}

TEST_F(ZoneSkip, LogicalBlocksSkipWithinTheirZone) {
    struct Case {
        const char* what;
        u32 id;
        std::vector<u32> bad;
        u32 logical, expect, clean;
    };
    const Case cases[] = {
        {"21: zone 0 holds 1001 blocks", 21, {}, 1000, 1000, 1000},
        {"21: logical 1001 opens zone 1", 21, {}, 1001, 1024, 1024},
        {"21: logical 2000", 21, {}, 2000, 2023, 2023},
        {"21: bad block 1024", 21, {1024}, 1001, 1025, 1024},
        {"21: zone 0's bad blocks stay in zone 0", 21, {5}, 1001, 1024, 1024},
        {"21: bad 5 and 6 move logical 5", 21, {5, 6}, 5, 7, 5},
        {"21: and logical 6", 21, {5, 6}, 6, 8, 6},
        {"21: logical 4 stays", 21, {5, 6}, 4, 4, 4},
        {"54: logical 1000 opens zone 1", 54, {}, 1000, 1024, 1024},
        {"54: logical 999 ends zone 0", 54, {}, 999, 999, 999},
        {"54: bad block in zone 1", 54, {1030}, 1010, 1035, 1034},
    };
    TwoZones();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildInitialized(c.id);
        EXPECT_FALSE(PowerUp({c.bad}));
        EXPECT_EQ(Translate(c.logical)[0], c.expect);
        EXPECT_EQ(Translate(c.logical)[1], c.clean);  // socket index 1 has no bad blocks
    }
}

TEST_F(ZoneSkip, Scheme21FailsASocketWithMoreThan22BadBlocksInAZone) {
    TwoZones();
    BuildInitialized(21);
    EXPECT_FALSE(PowerUp({BlockRun(1030, 22)}));
    EXPECT_TRUE(Host().SocketFailReports().empty());

    Host().ClearEventLog();
    EXPECT_FALSE(PowerUp({{}, {}, BlockRun(1030, 23)}));
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 0x4);
    EXPECT_EQ(Host().SocketFailReports()[0].detail, 1u);
    // The socket index plus one, not the displayed number.
    EXPECT_EQ(EventLogLines("Too many bad blocks in DUT3 (Zone 1: 23 blks)"), 1);
}

TEST_F(ZoneSkip, Scheme54FailsASocketWhoseZoneWouldSpillOntoTheNext) {
    TwoZones();
    BuildInitialized(54);
    // 24 bad blocks in zone 0: logical 999 ends on the zone's last block.
    EXPECT_FALSE(PowerUp({BlockRun(100, 24)}));
    EXPECT_TRUE(Host().SocketFailReports().empty());
    EXPECT_EQ(Translate(999)[0], 1023u);

    // 25: logical 999 would land on block 1024, zone 1's first block,
    // which holds logical 1000.
    Host().ClearEventLog();
    EXPECT_FALSE(PowerUp({BlockRun(100, 25)}));
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 0x1);
    EXPECT_EQ(EventLogLines("Too many bad blocks in DUT1 (Zone 0: 25 blks)"), 1);
    EXPECT_EQ(Translate(999)[0], kNoBlock);
    EXPECT_EQ(Translate(999)[1], 999u);
    EXPECT_EQ(Translate(1000)[0], kNoBlock);

    // A job that programs zone 0 only up to logical 990 needs no block of
    // zone 1: the socket is served.
    Host().ResetSockets();
    for (u32 b = 991; b < 1000; ++b) Host().SetBlockFlag(1, b, false);
    const size_t before = Host().SocketFailReports().size();
    EXPECT_FALSE(PowerUp({BlockRun(100, 25)}));
    EXPECT_EQ(Host().SocketFailReports().size(), before);
    EXPECT_EQ(Translate(990)[0], 1015u);
}

TEST_F(ZoneSkip, RefusesADeviceWithoutAWholeZone) {
    geometry.devBlocks = 1000;
    geometry.imgBlocks = 1000;
    for (u32 id : {21u, 54u}) {
        SCOPED_TRACE(id);
        BadBlockMgr* scheme = Build(id);
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "Device does not contain the correct number of blocks for this method");
    }
}

TEST_F(ZoneSkip, Scheme21MarkOffsetSetting) {
    struct Case {
        u32 setting, mainWords, offset;
    };
    for (const Case& c : {Case{0, 2048, 0}, Case{2, 2048, 0}, Case{1, 2048, 53}}) {
        SCOPED_TRACE(c.setting);
        Host().SetSetting("Bad Block Marker Offset", c.setting);
        EXPECT_EQ(Build(21)->GetBadBlockMarkOffset(), c.offset);
    }
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    sim::HostException e = Raised([&] { Build(21); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Invalid setting for \"BB Marker Offset\"");
}

}  // namespace
