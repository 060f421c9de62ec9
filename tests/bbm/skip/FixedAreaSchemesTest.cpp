// Schemes whose areas sit at fixed or given device blocks: the MTD
// partition layout (213), the Palm three-partition layout (93), the Phoenix
// boot and file-system partitions (203) and block 0 only (209). Their
// worked examples, the sockets they fail, and the mended translations that
// ran into the next area or past the device end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BlockRanges.h"
#include "SchemeFixture.h"

namespace {

constexpr u32 kBlockBytes = 2048 * 64;

using bbmtest::Blocks;

class FixedAreas : public bbmtest::SchemeFixture {
protected:
    std::vector<u32> Deselected() { return Host().BlocksFlagOff(1, geometry.devBlocks); }
    void MtdPartition(u32 i, u32 physicalStart, u32 dataSize) {
        Host().SetSetting("Partition " + std::to_string(i) + " Physical Start", physicalStart);
        Host().SetSetting("Partition " + std::to_string(i) + " Data Size", dataSize);
    }
    void Palm(u32 bootReserve, u32 tokensReserve, u32 tokensStart, u32 osStart) {
        Host().SetSetting("PMP: BootCode Parition MaxBB", bootReserve);
        Host().SetSetting("PMP: Tokens Parition MaxBB", tokensReserve);
        Host().SetSetting("PMP: Tokens Parition Physical Block starts", tokensStart);
        Host().SetSetting("PMP: OS Image Parition Physical Block starts", osStart);
    }
};

// ---------------------------------------------------------------- scheme 213

TEST_F(FixedAreas, MtdPartitionsWorkedExample) {
    MtdPartition(0, 0, 262144);
    MtdPartition(1, 1310720, 393216);
    BuildInitialized(213);
    EXPECT_EQ(Deselected(), Blocks({{5, 1024}}));
    struct Case {
        std::vector<u32> bad;
        u32 image, device;
    };
    const Case cases[] = {
        {{}, 0, 0}, {{}, 1, 1}, {{}, 2, 10}, {{}, 3, 11}, {{}, 4, 12},
        // Bad blocks are counted from block 0, so they shift later partitions too.
        {{1}, 1, 2}, {{1}, 2, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        PowerUp({c.bad});
        EXPECT_EQ(Translate(c.image)[0], c.device);
    }
    sim::HostException e = Raised([&] { Translate(5); });
    EXPECT_EQ(e.code, 40u);
}

TEST_F(FixedAreas, MtdDataSizesRoundDownAndAlwaysTakeTheirPlace) {
    MtdPartition(0, 0, 200000);  // one block
    Host().SetSetting("Partition 1 Data Size", 2 * kBlockBytes);  // not used, yet it takes image blocks 1 and 2
    MtdPartition(2, 20 * kBlockBytes, kBlockBytes);
    BuildInitialized(213);
    EXPECT_EQ(Deselected(), Blocks({{1, 3}, {4, 1024}}));
    PowerUp({});
    EXPECT_EQ(Translate(0)[0], 0u);
    EXPECT_EQ(Translate(3)[0], 20u);
}

// Bad blocks count from block 0, so they shift the next partition as much
// as the one before it: a partition pushed over the next one's first block
// takes no block the next one uses, and the socket is served.
TEST_F(FixedAreas, MtdServesAPartitionPushedOverTheNextOnesStart) {
    MtdPartition(0, 0, 2 * kBlockBytes);
    MtdPartition(1, 2 * kBlockBytes, 2 * kBlockBytes);
    BuildInitialized(213);
    EXPECT_FALSE(PowerUp({{1}}));
    EXPECT_TRUE(Host().SocketFailReports().empty());
    const u32 expected[] = {0, 2, 3, 4};  // image blocks 0-3 on socket index 0
    for (u32 image = 0; image < 4; ++image) {
        EXPECT_EQ(Translate(image)[0], expected[image]) << image;
        EXPECT_EQ(Translate(image)[1], image) << image;
    }
}

// Only a block the job programs that would lie past the device end fails
// the socket, and only that socket; the host's selection (the image's
// blocks) says which blocks those are.
TEST_F(FixedAreas, MtdFailsOnlyTheSocketWhoseProgrammedBlocksPassTheDeviceEnd) {
    // Partition 1: image blocks 1-6 on device blocks 1017-1022; socket
    // index 0's bad blocks 10 and 20 push image block 6 to block 1024.
    const std::pair<u32, bool> lastSelectedAndFails[] = {{6, true}, {5, false}, {4, false}};
    for (const auto& c : lastSelectedAndFails) {
        SCOPED_TRACE(c.first);
        Host().ResetSockets();
        Host().SetAllBlockFlags(1, false);
        for (u32 b = 0; b <= c.first; ++b) Host().SetBlockFlag(1, b, true);
        MtdPartition(0, 0, kBlockBytes);
        MtdPartition(1, 1017 * kBlockBytes, 6 * kBlockBytes);
        BuildInitialized(213);
        Host().ClearEventLog();
        const size_t before = Host().SocketFailReports().size();
        EXPECT_FALSE(PowerUp({{10, 20}}));
        ASSERT_EQ(Host().SocketFailReports().size() - before, c.second ? 1u : 0u);
        if (c.second) {
            EXPECT_EQ(Host().SocketFailReports().back().mask, 0x1);
            EXPECT_EQ(EventLogLinesWith("Partition #1 does not fit its blocks on DUT4"), 1);
            EXPECT_EQ(Translate(6)[0], kNoBlock);
            EXPECT_EQ(Translate(6)[1], 1022u);
        } else {
            EXPECT_EQ(Translate(c.first)[0], 1017 + c.first - 1 + 2);
        }
        DestroyScheme();
    }
}

TEST_F(FixedAreas, MtdRefusesPartitionsThatOverlapOrPassTheDevice) {
    struct Case {
        const char* what;
        u32 start0, size0, start1, size1;
    };
    const Case cases[] = {
        {"past the device end", 1020 * kBlockBytes, 5 * kBlockBytes, 0, 0},
        {"over the next partition", 0, 3 * kBlockBytes, 2 * kBlockBytes, kBlockBytes},
        {"at the same start", 4 * kBlockBytes, kBlockBytes, 4 * kBlockBytes, kBlockBytes},
    };
    geometry.imgBlocks = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        MtdPartition(0, c.start0, c.size0);
        MtdPartition(1, c.start1, c.size1);
        BadBlockMgr* scheme = Build(213);
        const u32 flags = Host().SetBlockFlagCount();
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(Host().SetBlockFlagCount(), flags);
    }
    // The same settings with an image that ends inside the first partition
    // program nothing that collides.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        geometry.imgBlocks = 1;
        MtdPartition(0, c.start0, c.size0);
        MtdPartition(1, c.start1, c.size1);
        BuildInitialized(213);
        EXPECT_FALSE(PowerUp({}));
        DestroyScheme();
    }
}

// ---------------------------------------------------------------- scheme 93

TEST_F(FixedAreas, PalmWorkedExample) {
    Palm(2, 2, 10, 20);
    BuildInitialized(93);
    EXPECT_EQ(Deselected(), Blocks({{8, 10}, {18, 20}}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u - 20 + 4);
    EXPECT_FALSE(PowerUp({{3}, {1023}}));
    struct Case {
        u32 logical, socket0, socket1;
    };
    const Case cases[] = {
        {3, 4, 3}, {7, 8, 7}, {10, 10, 10}, {20, 20, 20},
        {9, 1022, 1022},  // a reserve block: the highest block good everywhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logical);
        EXPECT_EQ(Translate(c.logical)[0], c.socket0);
        EXPECT_EQ(Translate(c.logical)[1], c.socket1);
    }
}

TEST_F(FixedAreas, PalmFailsASocketWithMoreBadBlocksThanAReserve) {
    Palm(2, 2, 10, 20);
    BuildInitialized(93);
    EXPECT_FALSE(PowerUp({{}, {2, 4, 6}, {}, {10, 11, 12}}));
    EXPECT_EQ(EventLogLines("There are too many bad blocks#3 in bootcode partition on DUT1 \n"), 1);
    EXPECT_EQ(EventLogLines("There are too many bad blocks#3 in tokens partition on DUT3 \n"), 1);
    ASSERT_EQ(Host().SocketFailReports().size(), 2u);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 0x2);
    EXPECT_EQ(Host().SocketFailReports()[1].mask, 0x8);
    // A bad block at the tokens start counts to the tokens partition.
    EXPECT_FALSE(PowerUp({{10, 11}}));
    EXPECT_EQ(Host().SocketFailReports().size(), 2u);
}

TEST_F(FixedAreas, PalmOsPartitionPastTheDeviceEndFailsThatSocketAlone) {
    // 1008 blocks to program: 17 bad blocks in the OS partition would push
    // logical 1007 to block 1024.
    Palm(2, 2, 10, 20);
    BuildInitialized(93);
    EXPECT_FALSE(PowerUp({{}, {}, Blocks({{100, 116}})}));
    EXPECT_TRUE(Host().SocketFailReports().empty());
    EXPECT_EQ(Translate(1007)[2], 1023u);

    EXPECT_FALSE(PowerUp({{}, {}, Blocks({{100, 117}})}));
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 0x4);
    EXPECT_EQ(EventLogLines("There are too many bad blocks#17 in OS image partition on DUT2 \n"), 1);
    EXPECT_EQ(Translate(1007)[2], kNoBlock);
    EXPECT_EQ(Translate(1007)[0], 1007u);

    // A job whose selection ends two blocks earlier needs no block past the
    // device end: the socket is served.
    Host().ResetSockets();
    Host().SetBlockFlag(1, 1006, false);
    Host().SetBlockFlag(1, 1007, false);
    EXPECT_FALSE(PowerUp({{}, {}, Blocks({{100, 117}})}));
    EXPECT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Translate(1005)[2], 1022u);
}

TEST_F(FixedAreas, PalmSettingsRefused) {
    struct Case {
        u32 boot, tokens, tokensStart, osStart;
        u32 code;
        const char* message;
    };
    const Case cases[] = {
        {10, 2, 10, 20, 0, nullptr},  // a boot reserve equal to the tokens start is accepted
        {11, 2, 10, 20, 553, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock"},
        {2, 10, 10, 20, 553, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
        // An OS start below the tokens start would wrap the tokens partition's size.
        {2, 2, 10, 5, 553, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
        {2, 2, 10, 1024, 552, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.boot) + " " + std::to_string(c.osStart));
        Host().ResetSockets();
        Palm(c.boot, c.tokens, c.tokensStart, c.osStart);
        BadBlockMgr* scheme = Build(93);
        const u32 flags = Host().SetBlockFlagCount();
        if (!c.code) {
            scheme->Initialize();
            continue;
        }
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        if (c.message) {
            EXPECT_EQ(e.message, c.message);
        }
        EXPECT_EQ(Host().SetBlockFlagCount(), flags);
    }
    Host().RemoveSetting("PMP: Tokens Parition MaxBB");
    BadBlockMgr* scheme = Build(93);
    sim::HostException e = Raised([&] { scheme->Initialize(); });
    EXPECT_EQ(e.message, "Missed Special Feature 'PMP: Tokens Parition MaxBB'");
}

// ---------------------------------------------------------------- scheme 203

TEST_F(FixedAreas, PhoenixPartitionsSkipTheirOwnBadBlocks) {
    BuildInitialized(203);
    EXPECT_FALSE(PowerUp({{2}}));
    struct Case {
        u32 logical, socket0, socket1;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 3, 2}, {3, 4, 3}, {4, 8, 8}, {5, 9, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logical);
        EXPECT_EQ(Translate(c.logical)[0], c.socket0);
        EXPECT_EQ(Translate(c.logical)[1], c.socket1);
    }
    Host().ClearEventLog();
    EXPECT_FALSE(PowerUp({{1, 2, 3, 4, 5}}));
    EXPECT_EQ(EventLogLines("Not enough blocks in partition 0 on skt 4 \n"), 1);
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 0x1);
}

TEST_F(FixedAreas, PhoenixFileSystemLengthSetsSelectionAndAllowance) {
    Host().SetSetting("Phoenix FileSystem Partition Length", 1000);
    BuildInitialized(203);
    EXPECT_EQ(Deselected(), Blocks({{1004, 1024}}));
    // 1016 blocks in partition 1 for 1000 logical blocks: 16 bad blocks pass.
    EXPECT_FALSE(PowerUp({Blocks({{100, 116}})}));
    EXPECT_TRUE(Host().SocketFailReports().empty());
    EXPECT_EQ(Translate(1003)[0], 1023u);
    EXPECT_FALSE(PowerUp({Blocks({{100, 117}})}));
    EXPECT_EQ(Host().SocketFailReports().size(), 1u);
}

TEST_F(FixedAreas, PhoenixAllowanceNeverExceedsTheBlocksAfterTheLength) {
    // 26 blocks after the length and 30 bad blocks allowed: with 27 bad
    // blocks logical 993 would land on block 1024.
    geometry.maxBad = 30;
    Host().SetSetting("Phoenix FileSystem Partition Length", 990);
    BuildInitialized(203);
    EXPECT_FALSE(PowerUp({Blocks({{100, 127}})}));
    EXPECT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_FALSE(PowerUp({Blocks({{100, 126}})}));
    EXPECT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Translate(993)[0], 1023u);

    Host().SetSetting("Phoenix FileSystem Partition Length", 1017);
    BadBlockMgr* scheme = Build(203);
    sim::HostException e = Raised([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 553u);
}

// ---------------------------------------------------------------- scheme 209

TEST_F(FixedAreas, Block0OnlyProgramsBlock0Alone) {
    Host().SetAllBlockFlags(1, false);
    BuildInitialized(209);
    // The last block too: left selected, it would translate past the
    // device end on any socket with a bad block.
    EXPECT_EQ(Deselected(), Blocks({{1, 1024}}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
    EXPECT_FALSE(PowerUp({{5}}));
    EXPECT_EQ(Translate(0)[0], 0u);
}

}  // namespace
