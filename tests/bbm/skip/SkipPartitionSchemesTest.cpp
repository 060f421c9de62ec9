// The "SMP Partition N" skip schemes 66, 120, 149 and 215: partitions given
// in pages, per-partition skipping, which blocks each takes out of
// programming, partition 1's copies of image block 0 (120), the pair range
// (215), and the refusal of settings that would make the arithmetic wrap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BBMgr_Skip_Partition.h"
#include "BBMgr_Skip_Partition_OMAP_boot.h"
#include "BlockRanges.h"
#include "SchemeFixture.h"

namespace {

constexpr u32 kPages = 64;  // pages per block of this device

struct PagePartition {
    u32 start, end, length;  // in pages
};

using bbmtest::Blocks;

class SkipPartitions : public bbmtest::SchemeFixture {
protected:
    // Scheme 120 reads image block 0 at Initialize.
    SkipPartitions() { Host().SetImage(std::vector<u8>(2 * kPages * PageBytes(), 0xA5)); }
    void SetSmp(const std::vector<PagePartition>& parts) {
        Host().SetSetting("SMP Partition Number", u32(parts.size()));
        for (size_t j = 0; j < parts.size(); ++j) {
            const std::string n = "SMP Partition " + std::to_string(j + 1);
            Host().SetSetting(n + " Start", parts[j].start);
            Host().SetSetting(n + " End", parts[j].end);
            Host().SetSetting(n + " Length", parts[j].length);
        }
    }
    // Partitions in blocks, given as whole blocks of pages.
    void SetSmpBlocks(const std::vector<PagePartition>& blocks) {
        std::vector<PagePartition> pages;
        for (const auto& b : blocks) pages.push_back({b.start * kPages, b.end * kPages, b.length * kPages});
        SetSmp(pages);
    }
    std::vector<u32> Deselected() { return Host().BlocksFlagOff(1, geometry.devBlocks); }
    SkipPartitionBase& Family() { return *static_cast<SkipPartitionBase*>(Scheme()); }
};

TEST_F(SkipPartitions, SettingsInPagesBecomeBlocks) {
    struct Case {
        PagePartition pages;
        u32 start, end, length;
    };
    const Case cases[] = {
        {{0, 639, 520}, 0, 9, 9},    // the worked example: 520 pages round up to 9 blocks
        {{64, 191, 1}, 1, 2, 1},     // one page is a whole block
        {{100, 1000, 128}, 1, 15, 2},
        {{128, 1023, 0}, 2, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pages.start) + "-" + std::to_string(c.pages.end));
        SetSmp({c.pages});
        BuildInitialized(66);
        EXPECT_EQ(Family().m_PartStart[0], c.start);
        EXPECT_EQ(Family().m_PartEnd[0], c.end);
        EXPECT_EQ(Family().m_PartLength[0], c.length);
        EXPECT_EQ(Family().m_PartReserve[0], c.end - c.start + 1 - c.length);
    }
}

TEST_F(SkipPartitions, WorkedExampleDeselectsTheReserveAndFailsOnTheSecondBadBlock) {
    SetSmp({{0, 639, 520}});
    BuildInitialized(66);
    // Block 9 is the reserve; everything after the partition is not programmed.
    EXPECT_EQ(Deselected(), Blocks({{9, 1024}}));
    EXPECT_FALSE(PowerUp({{3}}));
    EXPECT_TRUE(Host().SocketFailReports().empty());
    EXPECT_EQ(Translate(3)[0], 4u);
    EXPECT_EQ(Translate(8)[0], 9u);

    Host().ClearEventLog();
    EXPECT_FALSE(PowerUp({{3, 7}}));
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 0x1);
    EXPECT_EQ(Host().SocketFailReports()[0].detail, 1u);
    EXPECT_EQ(EventLogLines("Not enough blocks in partition 0 on DUT4 \n"), 1);
}

TEST_F(SkipPartitions, PartitionsSkipOnlyTheirOwnBadBlocks) {
    struct Case {
        const char* what;
        bbmtest::BadBlocks bad;
        u32 logical, expect;
    };
    const Case cases[] = {
        {"no bad blocks", {}, 20, 20},
        {"bad block at the partition start", {{20}}, 20, 21},
        {"a run of bad blocks", {{20, 21, 22}}, 20, 23},
        {"bad blocks before the partition", {{2, 3, 12}}, 20, 20},
        {"a bad block inside, before the block", {{25}}, 27, 28},
        {"other sockets keep their own map", {{}, {20}}, 20, 20},
    };
    SetSmpBlocks({{0, 15, 10}, {20, 59, 30}});
    BuildInitialized(66);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PowerUp(c.bad);
        EXPECT_EQ(Translate(c.logical)[0], c.expect);
    }
}

TEST_F(SkipPartitions, WhichBlocksEachMemberTakesOutOfProgramming) {
    struct Case {
        u32 id;
        std::vector<u32> deselected;
    };
    // Partition 1: blocks 0-3, 2 data blocks; partition 2: blocks 6-9, 3 data blocks.
    const Case cases[] = {
        {66, Blocks({{2, 6}, {9, 1024}})},
        {215, Blocks({{2, 6}, {9, 1024}})},
        {149, {9}},           // only the reserves of partitions 2 and up
        {120, Blocks({{3, 4}, {9, 10}})},  // partition 1's last block and partition 2's reserve
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Host().ResetSockets();
        Host().SetAllBlockFlags(1, true);
        SetSmpBlocks({{0, 3, 2}, {6, 9, 3}});
        BuildInitialized(c.id);
        EXPECT_EQ(Deselected(), c.deselected);
        EXPECT_FALSE(PowerUp({}));
        EXPECT_EQ(Translate(4)[0], kNoBlock);  // between the partitions: no device block
        EXPECT_EQ(Translate(7)[0], 7u);
    }
}

TEST_F(SkipPartitions, ReserveBlocksPushedPastTheEndNeverLandOnTheNextPartition) {
    // 149 programs partition 1's reserve block 3 when the host selects it;
    // with bad block 1 it would follow onto block 4, partition 2's first
    // data block.
    SetSmpBlocks({{0, 3, 2}, {4, 9, 3}});
    BuildInitialized(149);
    EXPECT_TRUE(Host().GetBlockFlag(1, 3));
    EXPECT_FALSE(PowerUp({{1}}));
    EXPECT_EQ(Translate(2)[0], 3u);
    EXPECT_EQ(Translate(3)[0], kNoBlock);
    EXPECT_EQ(Translate(4)[0], 4u);
    EXPECT_EQ(Translate(3)[1], 3u);
}

TEST_F(SkipPartitions, PartitionNumberZeroProgramsNothing) {
    SetSmp({});
    BuildInitialized(66);
    EXPECT_EQ(Deselected(), Blocks({{0, 1024}}));
}

TEST_F(SkipPartitions, MarkCodesOf66And215) {
    for (u32 id : {66u, 215u}) {
        SCOPED_TRACE(id);
        Host().ResetSockets();
        SetSmpBlocks({{0, 9, 5}});
        Host().SetSetting("Special BB Mark Valid", 1);
        Host().SetSetting("Bad Block Marker Offset", 5);
        BuildInitialized(id);
        ASSERT_TRUE(Scheme()->HasSpecialBBmark());
        const u16* codes = Scheme()->GetSpecialBBmark();
        ASSERT_NE(codes, nullptr);
        for (u32 k = 0; k < 64; ++k) {
            const u16 expect = (k == 0 || k == 5) ? 3 : k == 63 ? 15 : 0;
            EXPECT_EQ(codes[k], expect) << "code " << k;
        }
        // A second Initialize keeps the list and its settings.
        Host().SetSetting("Bad Block Marker Offset", 9);
        Scheme()->Initialize();
        EXPECT_EQ(Scheme()->GetSpecialBBmark(), codes);
        EXPECT_EQ(codes[9], 0);
    }
    for (u32 id : {120u, 149u}) {
        BuildInitialized(id);
        EXPECT_FALSE(Scheme()->HasSpecialBBmark());
    }
}

TEST_F(SkipPartitions, MarkCodesOnA16BitDeviceWithSmallPages) {
    struct Case {
        u32 valid, masks;
        u16 code;  // at words 0, 5 and the offset 9
    };
    const Case cases[] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 3}, {1, 2, 5}};
    geometry.mainWords = 256;
    geometry.spareWords = 8;
    geometry.dataWidth = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.valid) + "/" + std::to_string(c.masks));
        SetSmpBlocks({{0, 9, 5}});
        Host().SetSetting("Special BB Mark Valid", c.valid);
        Host().SetSetting("Bad Block Marker Offset", 9);
        Host().SetSetting("Bad Block Mark Masks", c.masks);
        BuildInitialized(66);
        const u16* codes = Scheme()->GetSpecialBBmark();
        ASSERT_NE(codes, nullptr);
        EXPECT_EQ(codes[0], c.code);
        EXPECT_EQ(codes[5], c.code);
        EXPECT_EQ(codes[9], c.valid ? c.code : 0);
        EXPECT_EQ(codes[63], 15);
    }
}

TEST_F(SkipPartitions, RefusesSettingsTheTablesCannotHoldBeforeAnyFlagChanges) {
    struct Case {
        const char* what;
        u32 id;
        std::vector<PagePartition> blocks;
        u32 markOffset;
        const char* message;
    };
    const std::vector<PagePartition> one = {{0, 9, 5}};
    const Case cases[] = {
        {"Length beyond its partition", 66, {{0, 9, 11}}, 0, "Partition Length is invalid value."},
        {"Start above End", 66, {{9, 8, 0}}, 0, "Partition Start Address is invalid value."},
        {"overlapping partitions", 215, {{0, 9, 5}, {9, 20, 5}}, 0, "Partition Start Address is invalid value."},
        {"End at the device end", 149, {{0, 1024, 5}}, 0, "Partition End Address exceeds device size."},
        {"mark offset on the end code", 66, one, 63, "Invalid setting for \"Bad Block Marker Offset\""},
        {"120 without partition 1", 120, {}, 0, "SMP Partition Number must be at least 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        SetSmpBlocks(c.blocks);
        Host().SetSetting("Special BB Mark Valid", c.markOffset ? 1 : 0);
        Host().SetSetting("Bad Block Marker Offset", c.markOffset);
        BadBlockMgr* scheme = Build(c.id);
        const u32 flagsBefore = Host().SetBlockFlagCount();
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(Host().SetBlockFlagCount(), flagsBefore);
    }
}

TEST_F(SkipPartitions, RefusesMorePartitionsThanTheTablesHold) {
    struct Case {
        u32 id, count;
    };
    for (const Case& c : {Case{66, 29}, Case{215, 29}, Case{120, 17}, Case{149, 17}}) {
        SCOPED_TRACE(c.id);
        Host().ResetSockets();
        Host().SetSetting("SMP Partition Number", c.count);
        BadBlockMgr* scheme = Build(c.id);
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_NE(e.message.find("more than"), std::string::npos) << e.message;
    }
    // The largest counts are read whole.
    std::vector<PagePartition> rows;
    for (u32 j = 0; j < 28; ++j) rows.push_back({j * 10, j * 10 + 9, 5});
    SetSmpBlocks(rows);
    BuildInitialized(66);
    EXPECT_EQ(Family().m_PartEnd[27], 279u);
}

// ---------------------------------------------------------------- scheme 120

TEST_F(SkipPartitions, BootPartitionHoldsCopiesOfImageBlock0) {
    const u32 pageBytes = PageBytes();
    std::vector<u8> image(2 * kPages * pageBytes, 0);
    for (u32 b = 0; b < 2; ++b)
        for (u32 p = 0; p < kPages; ++p) {
            auto pattern = PagePattern(b, p);
            std::memcpy(&image[(b * kPages + p) * pageBytes], pattern.data(), pattern.size());
        }
    Host().SetImage(image);
    Host().SetAllBlockFlags(1, false);  // the copies are selected all the same
    SetSmpBlocks({{0, 3, 1}, {4, 9, 3}});
    BuildInitialized(120);
    for (u32 b = 0; b < 3; ++b) EXPECT_TRUE(Host().GetBlockFlag(1, b)) << b;
    EXPECT_FALSE(Host().GetBlockFlag(1, 3));

    auto window = ImageWindow(0, 10);
    for (u32 block : {1u, 2u}) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, 5, mode, data, window->info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            ASSERT_NE(data[s], nullptr);
            auto expect = PagePattern(0, 5);
            EXPECT_EQ(0, std::memcmp(data[s], expect.data(), expect.size())) << "block " << block;
        }
    }
    // One bad block moves the copies on; a second fails the socket.
    EXPECT_FALSE(PowerUp({{1}}));
    EXPECT_EQ(Translate(1)[0], 2u);
    EXPECT_EQ(Translate(2)[0], 3u);
    EXPECT_TRUE(Host().SocketFailReports().empty());
    EXPECT_FALSE(PowerUp({{1, 2}}));
    EXPECT_EQ(Host().SocketFailReports().size(), 1u);
}

TEST_F(SkipPartitions, BootCopyRefusesAWorkSpaceSmallerThanABlock) {
    Host().SetImage(std::vector<u8>(2 * kPages * PageBytes(), 0x5A));
    Host().SetWorkSpaceSize(kPages * PageBytes() - 1);
    SetSmpBlocks({{0, 3, 1}});
    BadBlockMgr* scheme = Build(120);
    sim::HostException e = Raised([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_NE(e.message.find("Work space"), std::string::npos) << e.message;
    EXPECT_EQ(Host().SetBlockFlagCount(), 0u);

    Host().SetWorkSpaceSize(kPages * PageBytes());
    Host().SetImage(std::vector<u8>(kPages * PageBytes() - 1, 0x5A));
    scheme = Build(120);
    e = Raised([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 552u);
}

// ---------------------------------------------------------------- scheme 215

TEST_F(SkipPartitions, PairRangeWorkedExamples) {
    struct Case {
        const char* what;
        std::vector<u32> bad;
        std::vector<std::pair<u32, u32>> expect;  // logical -> device on socket index 0
    };
    const Case cases[] = {
        {"bad block 10", {10}, {{9, 9}, {10, 12}, {11, 13}, {12, 14}, {13, 15}, {14, 16}}},
        {"both blocks of a pair", {12, 13}, {{10, 10}, {11, 11}, {12, 14}, {13, 15}, {14, 16}}},
        {"a later bad block still skipped", {12, 13, 20}, {{17, 19}, {18, 21}}},
        {"no bad blocks", {}, {{10, 10}, {13, 13}, {14, 14}}},
    };
    Host().SetSetting("SWP: Special Range Start Block", 10);
    Host().SetSetting("SWP: Special Range End Block", 13);
    SetSmpBlocks({{0, 63, 40}});
    BuildInitialized(215);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(PowerUp({c.bad}));
        for (auto le : c.expect) EXPECT_EQ(Translate(le.first)[0], le.second) << "logical " << le.first;
    }
}

TEST_F(SkipPartitions, PairRangeOnlyInThePartitionThatHoldsItWhole) {
    // The default range (509-3708) lies in no partition of this device.
    SetSmpBlocks({{0, 63, 40}});
    BuildInitialized(215);
    PowerUp({{10}});
    EXPECT_EQ(Translate(9)[0], 9u);
    EXPECT_EQ(Translate(10)[0], 11u);

    Host().SetSetting("SWP: Special Range Start Block", 60);
    Host().SetSetting("SWP: Special Range End Block", 65);  // runs past partition 1's end
    SetSmpBlocks({{0, 63, 40}});
    BuildInitialized(215);
    PowerUp({{60}});
    EXPECT_EQ(Translate(60)[0], 61u);
}

TEST_F(SkipPartitions, PairRangeRefusesAnOddOrReversedRange) {
    // A reversed range has an even count once it wraps, and a partition
    // that holds both ends would never leave its start.
    for (u32 end : {12u, 7u}) {
        SCOPED_TRACE(end);
        Host().SetSetting("SWP: Special Range Start Block", 10);
        Host().SetSetting("SWP: Special Range End Block", end);
        SetSmpBlocks({{0, 63, 40}});
        BadBlockMgr* scheme = Build(215);
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "The special Range must have even number of blocks!");
    }
}

TEST_F(SkipPartitions, PairsThatRunPastThePartitionFailTheSocket) {
    // Blocks 0-15 with 12 data blocks: 3 single bad blocks fit the reserve
    // of 4, but every one of them costs a pair, so the data would end on
    // block 17, the next partition's second block.
    Host().SetSetting("SWP: Special Range Start Block", 2);
    Host().SetSetting("SWP: Special Range End Block", 9);
    SetSmpBlocks({{0, 15, 12}, {16, 31, 8}});
    BuildInitialized(215);
    Host().ClearEventLog();
    EXPECT_FALSE(PowerUp({{3, 5, 7}, {3}}));
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 0x1);
    EXPECT_EQ(EventLogLines("Not enough blocks in partition 0 on DUT4 \n"), 1);
    // Socket index 1 (one bad pair) fits: its last data block is 13.
    EXPECT_EQ(Translate(11)[1], 13u);
    // Too many single bad blocks: one report, not two.
    EXPECT_FALSE(PowerUp({{3, 5, 7, 9, 11}}));
    EXPECT_EQ(Host().SocketFailReports().size(), 2u);
}

}  // namespace
