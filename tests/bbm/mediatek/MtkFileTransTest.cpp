// Scheme 99, "MTK File Trans format": the code area counted past bad blocks,
// the file-system regions filled from the image's placement table, the pages
// rebuilt per socket, and the refusals of settings and images it cannot serve.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "BBMgr_MTK.h"
#include "MtkFixture.h"
#include "MtkSpareCodes.h"

namespace {

using mtktest::kUnused;
using mtktest::kUnusedRow;
using mtktest::Row;

constexpr u32 kF = 100;  // the file-system area's first block in most cases

class MtkFileTrans : public mtktest::MtkFixture {
protected:
    // Two code partitions (the second carries a block table) and a
    // file-system partition of `fsSize` blocks with `dataBlocks` data blocks.
    void Layout(u32 fsSize, u32 dataBlocks) {
        SetRows({{0, 10, 1, 0, 0}, {10, 20, 1, 1, 0}, {kF, fsSize, 0, dataBlocks, 0}});
    }
    BBMgr_MTK* Mtk() { return static_cast<BBMgr_MTK*>(Scheme()); }
    std::array<u32, 4> All(u32 b) { return {b, b, b, b}; }
    std::vector<u32> Deselected() { return Host().BlocksFlagOff(1, geometry.devBlocks); }
};

TEST_F(MtkFileTrans, DataBlocksFillTheRegionsAfterTheirPatternBlocks) {
    Layout(512, 245);
    SetPlacementImage(kF, 2, mtktest::Ascending(245));
    BuildInitialized(99);
    ASSERT_FALSE(PowerUp({}));
    struct Case {
        const char* what;
        u32 logical, physical;
    };
    const Case cases[] = {
        {"code block", 5, 5},
        {"first data block", kF, kF + 1},
        {"last data block of region 0", kF + 243, kF + 244},
        {"data block 244 after region 1's pattern", kF + 244, kF + 257},
        {"pattern block of region 0", kF + 245, kF},
        {"pattern block of region 1", kF + 246, kF + 256},
        {"placement table block", kF + 247, 1023},
        {"block after the table", kF + 300, 1023},
        {"gap before the area", 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Translate(c.logical), All(c.physical));
    }
}

TEST_F(MtkFileTrans, ABadFirstBlockMovesThePatternAndShrinksTheRegion) {
    Layout(512, 245);
    SetPlacementImage(kF, 2, mtktest::Ascending(245));
    BuildInitialized(99);
    ASSERT_FALSE(PowerUp({{kF}}));
    const struct {
        u32 logical, physical;
    } cases[] = {
        {kF + 245, kF + 1},    // pattern
        {kF, kF + 2},          // first data block
        {kF + 242, kF + 244},  // region 0 holds 243 data blocks
        {kF + 243, kF + 257},  // value 243 is region 1's first
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.logical);
        EXPECT_EQ(Translate(c.logical)[0], c.physical);
        EXPECT_EQ(Translate(c.logical)[1], c.logical == kF + 245 ? kF : c.logical == kF ? kF + 1 : c.logical + 1);
    }
    EXPECT_EQ(Mtk()->m_BadBlksInRegion[0][0], 1u);
    // The pattern page carries the region's bad-block count + 12, in the main
    // area twice and as the spare layout's value.
    auto page = PageOf(kF + 245, 0);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    const std::vector<u8>& p0 = page.socket[0];
    EXPECT_EQ(Le32(p0, 64), 13u);
    EXPECT_EQ(Le32(p0, 320), 13u);
    EXPECT_EQ(Le32(p0, 2048 + 4), 13u);
    EXPECT_EQ(Le32(page.socket[1], 64), 12u);
    u8 ecc[4];
    MtkSpareCodes::GetECCVal(p0.data() + 512, ecc);
    EXPECT_EQ(std::vector<u8>(p0.begin() + 2048 + 24, p0.begin() + 2048 + 28), std::vector<u8>(ecc, ecc + 4));
}

TEST_F(MtkFileTrans, ProgramSelectionAndCommit) {
    Layout(512, 245);
    BuildInitialized(99);
    // Partition 2 ends at 30: the gap 30..99 and everything after the
    // pattern blocks (from the table block 347 on) are deselected.
    std::vector<u32> expected;
    for (u32 b = 30; b < kF; ++b) expected.push_back(b);
    for (u32 b = kF + 247; b < 1024; ++b) expected.push_back(b);
    EXPECT_EQ(Deselected(), expected);
    EXPECT_EQ(Host().CommitBlockFlagsCount(), 1u);
}

TEST_F(MtkFileTrans, WithoutAFileSystemAreaTheFlagsAreCommittedToo) {
    // Partition 1 is the file-system partition but unused: the whole device
    // is code area and no partition counts as a code partition.
    SetRows({{kUnused, 0, 0, 0, 0}, {10, 20, 1, 1, 0}});
    BuildInitialized(99);
    EXPECT_EQ(Mtk()->m_FS_Start, 1024u);
    EXPECT_EQ(Mtk()->m_Codepart_num, 0u);
    EXPECT_EQ(Host().CommitBlockFlagsCount(), 1u);
    ASSERT_FALSE(PowerUp({{3}}));
    EXPECT_EQ(Translate(3)[0], 4u);
    // Every list record 0, the count field 0xFFFF; no block table.
    auto list = PageOf(10, 3);
    ASSERT_EQ(list.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (u32 k = 0; k < 10; ++k) EXPECT_EQ(Le32(list.socket[0], 8 + 8 * k), 0u) << k;
    EXPECT_EQ(std::string(list.socket[0].begin() + 12, list.socket[0].begin() + 16), "ENFB");
    EXPECT_EQ(Le16(list.socket[0], 88), 0xFFFFu);
    EXPECT_TRUE(PageOf(10, 0).sameAsImage);
}

TEST_F(MtkFileTrans, AFileSystemPartitionFirstDeselectsTheWholeCodeArea) {
    // No code partition before the file-system partition: nothing to take a
    // gap start from, so every block below the area is the gap.
    SetRows({{50, 256, 0, 10, 0}});
    SetPlacementImage(50, 1, mtktest::Ascending(10));
    BuildInitialized(99);
    std::vector<u32> off = Deselected();
    ASSERT_FALSE(off.empty());
    EXPECT_EQ(off.front(), 0u);
    EXPECT_EQ(off[49], 49u);
    EXPECT_EQ(off[50], 61u);  // after the 10 data blocks and the pattern block
    ASSERT_FALSE(PowerUp({}));
    EXPECT_EQ(Translate(50)[0], 51u);
}

TEST_F(MtkFileTrans, NoFileSystemPartitionAtAllMakesTheDeviceCodeArea) {
    SetRows({});  // every row CodeFlag 1
    BuildInitialized(99);
    EXPECT_EQ(Mtk()->m_FS_Start, 1024u);
    ASSERT_FALSE(PowerUp({{7}}));
    EXPECT_EQ(Translate(7)[0], 8u);
    EXPECT_EQ(Translate(7)[1], 7u);
}

TEST_F(MtkFileTrans, FileSystemAreaBadBlockLimitFailsJustThatSocket) {
    // 2 regions, 480 data blocks: 8 bad blocks allowed in blocks F .. F + 511.
    Layout(512, 480);
    geometry.maxBad = 40;
    SetPlacementImage(kF, 2, mtktest::Ascending(480));
    BuildInitialized(99);
    std::vector<u32> nine, eightAndOneAfter;
    for (u32 i = 0; i < 9; ++i) nine.push_back(kF + 20 * i);
    for (u32 i = 0; i < 8; ++i) eightAndOneAfter.push_back(kF + 20 * i);
    eightAndOneAfter.push_back(kF + 512);  // just after the area: not counted
    Host().ClearEventLog();
    ASSERT_FALSE(PowerUp({{}, nine, eightAndOneAfter, {}}));
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 0x2);
    EXPECT_EQ(Host().SocketFailReports()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(Host().EventLog().back(), "Found too many bad blocks in FS area: 9, on DUT3, max allowed is 8 \n");
    // Socket 2 passes with its pattern block moved past bad block F.
    EXPECT_EQ(Translate(kF)[2], kF + 2);
}

TEST_F(MtkFileTrans, CodeBlocksThatWouldReachTheFileSystemAreaFailTheSocket) {
    // Code partitions end at 30; the area starts at 32: three bad code blocks
    // push block 29 onto 32.
    SetRows({{0, 10, 1, 0, 0}, {10, 20, 1, 0, 0}, {32, 256, 0, 10, 0}});
    SetPlacementImage(32, 1, mtktest::Ascending(10));
    BuildInitialized(99);
    Host().ClearEventLog();
    ASSERT_FALSE(PowerUp({{3, 4, 5}, {3, 4}}));
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 0x1);
    EXPECT_EQ(Host().EventLog().back(), "Not enough good blocks for the code area on DUT4");
    EXPECT_EQ(Translate(29)[1], 31u);
}

// A code block pushed into the file-system area matters only where this job
// programs it: an image that ends within the code area is served.
TEST_F(MtkFileTrans, CodeBlocksBeyondTheImageMayReachTheFileSystemArea) {
    SetRows({{0, 10, 1, 0, 0}, {10, 20, 1, 0, 0}, {32, 256, 0, 10, 0}});
    SetPlacementImage(32, 1, mtktest::Ascending(10));
    Host().SetAllBlockFlags(1, false);
    for (u32 b = 0; b < 27; ++b) Host().SetBlockFlag(1, b, 1);
    BuildInitialized(99);
    Host().ClearEventLog();
    ASSERT_FALSE(PowerUp({{3, 4, 5}, {3, 4}}));
    EXPECT_EQ(Host().SocketFailReports().size(), 0u);
    EXPECT_EQ(Translate(26)[0], 29u);
    Host().SetAllBlockFlags(1, true);
}

// How much a region holds depends on each socket's bad blocks, so a
// placement value that a socket's regions cannot hold fails that socket
// alone: with region 0 holding 244 blocks, value 243 fits a socket without
// bad blocks there and not one with a bad block in region 0.
TEST_F(MtkFileTrans, PlacementValuesASocketsRegionsCannotHoldFailThatSocket) {
    struct Case {
        const char* what;
        u32 regions;
        std::vector<u32> values;
        const char* line;  // socket index 0 (host socket 4), bad block kF + 5
    };
    const Case cases[] = {
        {"beyond the regions", 1, {0, 1, 243}, "FS placement value 243 of block 102 is beyond the FS regions on DUT4 \n"},
        {"decreasing across regions", 2, {0, 243, 3}, "FS placement values decrease at block 102 on DUT4 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        SetRows({{0, 10, 1, 0, 0}, {10, 20, 1, 0, 0}, {kF, 256 * c.regions, 0, 3, 0}});
        SetPlacementImage(kF, c.regions, c.values);
        BuildInitialized(99);
        Host().ClearEventLog();
        EXPECT_FALSE(PowerUp({{kF + 5}, {}, {}, {}}));
        EXPECT_EQ(EventLogLines(c.line), 1);
        EXPECT_EQ(Host().FailedMask(), 0x1u);
        // Socket index 1 keeps every data block in region 0, after its
        // pattern block kF: blocks kF + 1 .. kF + 3.
        EXPECT_EQ(Translate(kF + 2)[1], kF + 3);
        DestroyScheme();
    }
}

TEST_F(MtkFileTrans, RepeatedPlacementValuesCannotOverfillARegion) {
    // 300 data blocks all given value 0: region 0 has 255 blocks after its
    // pattern block, so data block 255 would land on region 1's blocks.
    SetRows({{0, 10, 1, 0, 0}, {10, 20, 1, 0, 0}, {kF, 512, 0, 300, 0}});
    SetPlacementImage(kF, 2, std::vector<u32>(300, 0));
    BuildInitialized(99);
    Host().ClearEventLog();
    EXPECT_TRUE(PowerUp({}));  // every socket fails
    EXPECT_EQ(EventLogLines("FS placement values overfill region 0 at block 355 on DUT4 \n"), 1);
    EXPECT_EQ(Host().FailedMask(), 0xFu);
}

TEST_F(MtkFileTrans, AnImageWithoutItsPlacementTableIsRefused) {
    Layout(256, 10);
    Host().SetImage(std::vector<u8>(1000, 0xFF));
    BuildInitialized(99);
    sim::HostException e = Raised([&] { PowerUp({}); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "Image too short for the FS placement table.");
}

TEST_F(MtkFileTrans, RefusedSettings) {
    struct Case {
        const char* what;
        std::vector<Row> rows;
        u32 code;
        const char* message;
    };
    const Case cases[] = {
        {"start one past the device", {{1025, 1, 1, 0, 0}}, 553, "Partition Address exceeds device size."},
        {"regions past the device end", {{0, 10, 1, 0, 0}, {800, 512, 0, 10, 0}}, 552, "FS area exceeds device size."},
        {"more data blocks than the regions hold", {{0, 10, 1, 0, 0}, {100, 256, 0, 245, 0}}, 552,
         "FS data blocks exceed the FS regions."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRows(c.rows);
        BadBlockMgr* scheme = Build(99);
        const u32 flagCalls = Host().SetBlockFlagCount();
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "..\\BBMgr_MTK");
        EXPECT_EQ(Host().SetBlockFlagCount(), flagCalls);
    }
    // A Start equal to the block count passes.
    SetRows({{1024, 1, 1, 0, 0}});
    BuildInitialized(99);
    Host().RemoveSetting("MTK Partition 3 MFlag");
    sim::HostException e = Raised([&] { Build(99)->Initialize(); });
    EXPECT_EQ(e.message, "Missing parameter: MTK Partition 3 MFlag");
}

TEST_F(MtkFileTrans, PageSizesTheSpareLayoutDoesNotFitAreRefused) {
    geometry.spareWords = 32;
    SetRows({});
    sim::HostException e = Raised([&] { BuildInitialized(99); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.file, "..\\BBMgr_MTK");
}

TEST_F(MtkFileTrans, BootHeaderRecordsNameTheFirstPartitionsBlocks) {
    SetRows({{0, 4, 1, 0, 0}, {10, 20, 1, 0, 0}});
    BuildInitialized(99);
    ASSERT_FALSE(PowerUp({{}, {2}}));
    auto page = PageOf(0, 0);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    const std::array<u32, 6> socket0 = {1, 2, 3, 0, 0, 0}, socket1 = {1, 3, 4, 0, 0, 0};
    for (u32 copy = 0; copy < 8; ++copy)
        for (u32 n = 0; n < 6; ++n) {
            EXPECT_EQ(Le16(page.socket[0], 50 + 14 * copy + 2 * n), socket0[n]);
            EXPECT_EQ(Le16(page.socket[1], 50 + 14 * copy + 2 * n), socket1[n]);
        }
    // Record bytes 12..13 keep the image (zero in the test window), the
    // spare area carries layout 1: four codes and the sum.
    EXPECT_EQ(Le16(page.socket[0], 50 + 12), 0u);
    u8 ecc[4];
    MtkSpareCodes::GetECCVal(page.socket[1].data(), ecc);
    EXPECT_EQ(std::vector<u8>(page.socket[1].begin() + 2048 + 44, page.socket[1].begin() + 2048 + 48),
              std::vector<u8>(ecc, ecc + 4));
}

TEST_F(MtkFileTrans, ListPageRecordsTheCodePartitions) {
    SetRows({{0, 10, 1, 0, 0}, {10, 20, 1, 1, 0}, {30, 5, 2, 0, 0}, {kF, 256, 0, 4, 0}});
    SetPlacementImage(kF, 1, mtktest::Ascending(4));
    BuildInitialized(99);
    ASSERT_FALSE(PowerUp({{12}}));
    auto page = PageOf(10, 3);  // partition 2's first block, last page
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    const std::vector<u8>& p = page.socket[0];
    EXPECT_EQ(Le32(p, 8), 10u);   // partition 2 (index 1)
    EXPECT_EQ(std::string(p.begin() + 12, p.begin() + 16), "ENFB");
    EXPECT_EQ(Le32(p, 16), 31u);  // partition 3, past bad block 12
    EXPECT_EQ(Le32(p, 24), 0u);   // the file-system partition: 0
    EXPECT_EQ(Le16(p, 88), 2u);   // C - 1
    EXPECT_EQ(Le32(page.socket[1], 16), 30u);
    // Partition 2's table of 20 entries fills page 0 only.
    EXPECT_EQ(PageOf(10, 0).mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_TRUE(PageOf(10, 1).sameAsImage);
}

TEST_F(MtkFileTrans, BlockTablePagesHoldTheFollowingBlocksPositions) {
    // Partition 2 of exactly 512 blocks on a 2048-byte page: page 0 holds all
    // 512 entries, page 1 (first entry 512, not above the size) is rebuilt
    // with none, page 2 is the image page.
    SetRows({{0, 10, 1, 0, 0}, {10, 512, 1, 1, 0}, {600, 5, 1, 1, 0}, {700, 5, 2, 1, 0}, {900, 0, 0, 0, 0}});
    BuildInitialized(99);
    ASSERT_FALSE(PowerUp({{11}, {}}));
    auto page0 = PageOf(10, 0);
    ASSERT_EQ(page0.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(Le32(page0.socket[0], 0), 12u);  // block 11's position, past bad 11
    EXPECT_EQ(Le32(page0.socket[1], 0), 11u);
    EXPECT_EQ(Le32(page0.socket[1], 4 * 511), 522u);
    auto page1 = PageOf(10, 1);
    EXPECT_EQ(page1.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(page1.socket[0][0], 10u);  // the image's own first byte (its block number)
    EXPECT_TRUE(PageOf(10, 2).sameAsImage);
    // MFlag 1 with CodeFlag 2: no table.
    EXPECT_TRUE(PageOf(700, 0).sameAsImage);
    EXPECT_EQ(PageOf(600, 0).mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
}

TEST_F(MtkFileTrans, AFailedAllocationIsTheSchemesError) {
    SetRows({});
    BadBlockMgr* scheme = Build(99);
    Host().SetMemAllocFailAt(3);
    sim::HostException e = Raised([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.file, "..\\BBMgr_MTK");
}

}  // namespace
