// Schemes 227 and 244: the mirrored bad-block table pages with their map and
// chunk codes, the table blocks at the top of each device, the partition
// mapping of 244, and the sockets and layouts they refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NandEcc1Code.h"
#include "SchemeFixture.h"
#include "SocketPages.h"

namespace {

using bbmtest::Partition;
typedef std::vector<u8> Bytes;

class SgBbt : public bbmtest::SchemeFixture {
protected:
    // Page `page` of table block `block` as each socket gets it.
    std::vector<Bytes> TablePages(u32 block, u32 page) {
        auto window = ImageWindow(geometry.devBlocks - 2, 2);
        return skiptest::SocketPages(Scheme(), block, page, window->info, PageBytes());
    }
    void SetAttributes() {
        for (int n = 1; n <= 16; ++n) Host().SetSetting("QMP Partition " + std::to_string(n) + " Attribute", 0);
    }
    static void ExpectChunkCodes(const Bytes& page) {
        for (u32 m = 0; m < 8; ++m) {
            const u16 code = NandEcc1Code(page.data() + 256 * m);
            EXPECT_EQ(page[2048 + 2 * m], u8(code)) << m;
            EXPECT_EQ(page[2048 + 2 * m + 1], u8(code >> 8)) << m;
        }
        EXPECT_EQ(Bytes(page.begin() + 2048 + 16, page.end()), Bytes(48, 0xFF));
    }
};

TEST_F(SgBbt, TablePagesOfASocketWithoutBadBlocks) {
    BuildInitialized(227);
    ASSERT_FALSE(PowerUp({}));
    const Bytes main0 = TablePages(1023, 0)[0], main1 = TablePages(1023, 1)[0];
    const Bytes mirror0 = TablePages(1022, 0)[0];
    EXPECT_EQ(Bytes(main0.begin(), main0.begin() + 20),
              (Bytes{0x42, 0x42, 0x54, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(main0.begin() + 20, main0.begin() + 31), Bytes(11, 0));
    EXPECT_EQ(Bytes(main0.begin() + 31, main0.begin() + 2048), Bytes(2017, 0xFF));
    EXPECT_EQ(Bytes(main1.begin(), main1.begin() + 2048), Bytes(2048, 0xFF));
    // The mirror differs in its copy number and the first chunk's code.
    std::vector<size_t> differ;
    for (size_t i = 0; i < main0.size(); ++i)
        if (main0[i] != mirror0[i]) differ.push_back(i);
    EXPECT_EQ(mirror0[8], 0x01);
    for (size_t i : differ) EXPECT_TRUE(i == 8 || i == 2048 || i == 2049) << i;
    ExpectChunkCodes(main0);
    ExpectChunkCodes(main1);
    ExpectChunkCodes(mirror0);
}

TEST_F(SgBbt, MapOfBadBlocksOneAndSix) {
    BuildInitialized(227);
    ASSERT_FALSE(PowerUp({{1, 6}}));
    for (u32 block : {1023u, 1022u}) {
        const Bytes header = TablePages(block, 0)[0], map = TablePages(block, 1)[0];
        EXPECT_EQ(header[16], 2);
        EXPECT_EQ(map[0], 0xF3);
        EXPECT_EQ(map[1], 0xCF);
        EXPECT_EQ(Bytes(map.begin() + 2, map.begin() + 256), Bytes(254, 0xFF));
        ExpectChunkCodes(map);
    }
    EXPECT_EQ(TablePages(1023, 1)[1][0], 0xFF);
}

TEST_F(SgBbt, TableBlocksTakeTheHighestGoodBlocks) {
    BuildInitialized(227);
    ASSERT_FALSE(PowerUp({{1023}}));
    EXPECT_EQ(Translate(1023), (std::array<u32, 4>{1022, 1023, 1023, 1023}));
    EXPECT_EQ(Translate(1022), (std::array<u32, 4>{1021, 1022, 1022, 1022}));
    // Between the skip-mapped image blocks and the tables: no device block.
    EXPECT_EQ(Translate(1010)[1], 0xFFFFFFFFu);
    EXPECT_EQ(Translate(1003)[1], 1003u);
    const std::vector<u32> off = Host().BlocksFlagOff(1, 1024);
    EXPECT_EQ(std::count(off.begin(), off.end(), 1023u) + std::count(off.begin(), off.end(), 1022u), 0);
}

TEST_F(SgBbt, LaterPagesOfTableBlocksAreTheImage) {
    BuildInitialized(227);
    ASSERT_FALSE(PowerUp({}));
    auto window = ImageWindow(1022, 2);
    skiptest::ExpectSharedImagePage(Scheme(), 1023, 2, window->info, PagePattern(1023, 2));
}

// The image blocks skip upwards; with many bad blocks below them the last
// ones reach the table blocks, and the device cannot hold both.
TEST_F(SgBbt, ASocketWhoseImageReachesTheTablesFails) {
    BuildInitialized(227);
    std::vector<u32> many;
    for (u32 b = 100; b < 120; ++b) many.push_back(b);
    PowerUp({{}, {}, many});
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 1u << 2);
    EXPECT_EQ(Host().SocketFailReports()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(Host().EventLog().back(), "Image blocks reach the bad block table blocks on DUT2 \n");
    // With 18 bad blocks the last image block (1003) ends on 1021, just
    // below the mirror table: no further failure.
    Host().ClearEventLog();
    many.resize(18);
    BuildInitialized(227);
    PowerUp({{}, {}, many});
    EXPECT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Translate(1003)[2], 1021u);
}

// Only the blocks the job programs count: a host selection that ends below
// image block 1002 (a short image) leaves the socket with 20 bad blocks
// served, its tables on its two highest good blocks.
TEST_F(SgBbt, AShortImageLeavesTheSocketServed) {
    std::vector<u32> many;
    for (u32 b = 100; b < 120; ++b) many.push_back(b);
    for (u32 lastSelected : {7u, 1001u}) {
        SCOPED_TRACE(lastSelected);
        Host().ResetSockets();
        Host().SetAllBlockFlags(1, false);
        for (u32 b = 0; b <= lastSelected; ++b) Host().SetBlockFlag(1, b, true);
        BuildInitialized(227);
        const size_t before = Host().SocketFailReports().size();
        PowerUp({{}, {}, many});
        EXPECT_EQ(Host().SocketFailReports().size(), before);
        EXPECT_EQ(Translate(1023)[2], 1023u);
        EXPECT_EQ(Translate(1022)[2], 1022u);
        EXPECT_LT(Translate(lastSelected)[2], 1022u);
        DestroyScheme();
    }
}

TEST_F(SgBbt, GeometryAndWorkspaceAreChecked) {
    geometry.mainWords = 1024;
    sim::HostException e = Raised([&] { Build(227); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Not supported NAND GEOMETRY ");
    EXPECT_EQ(e.file, "..\\BBMgr_Skip_SG_BBT");
    geometry.mainWords = 2048;
    Host().SetWorkSpaceSize(0x8400 - 1);
    e = Raised([&] { BuildInitialized(227); });
    EXPECT_EQ(e.code, 545u);
    EXPECT_EQ(e.message, "Work Space not large enough, check Database !!!");
    Host().SetWorkSpaceSize(0x8400);
    BuildInitialized(227);
}

TEST_F(SgBbt, PartitionsSkipInsideTheirRanges) {
    SetPartitions({{0, 9, 8}, {10, 29, 15}});
    SetAttributes();
    BuildInitialized(244);
    std::vector<u32> off = Host().BlocksFlagOff(1, 1024);
    EXPECT_EQ(std::vector<u32>(off.begin(), off.begin() + 3), (std::vector<u32>{8, 9, 25}));
    EXPECT_EQ(std::count(off.begin(), off.end(), 1022u) + std::count(off.begin(), off.end(), 1023u), 0);
    ASSERT_FALSE(PowerUp({{3, 10}}));
    EXPECT_EQ(Translate(3)[0], 4u);
    EXPECT_EQ(Translate(10)[0], 11u);
    EXPECT_EQ(Translate(10)[1], 10u);
    EXPECT_EQ(Translate(40)[0], 0xFFFFFFFFu);
    EXPECT_EQ(Translate(1023)[0], 1023u);
    EXPECT_EQ(TablePages(1023, 0)[0][16], 2);
}

TEST_F(SgBbt, APartitionShortOfGoodBlocksFailsOnlyThatSocket) {
    SetPartitions({{0, 9, 8}});
    SetAttributes();
    BuildInitialized(244);
    EXPECT_FALSE(PowerUp({{}, {2, 3, 4}}));
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 1u << 1);
    EXPECT_EQ(Host().EventLog().back(), "Not enough blocks in partition 0 on DUT3 \n");
    EXPECT_EQ(Translate(5)[0], 5u);
}

TEST_F(SgBbt, PartitionSettingsAreRefusedBeforeAnyFlagMoves) {
    struct Case {
        const char* name;
        Partition row;
        const char* message;
    } cases[] = {
        {"end past the device", {0, 1025, 8}, "Partition End Address exceeds device size."},
        // An end at the device count would index the map one past its end.
        {"end at the device count", {1000, 1024, 8}, "Partition End Address exceeds device size."},
        {"length past the range", {0, 9, 11}, "Partition Length is invalid value."},
        {"start past the device", {1025, 1030, 1}, "Partition End Address exceeds device size."},
    };
    for (const auto& c : cases) {
        SetPartitions({c.row});
        SetAttributes();
        const u32 flags = Host().SetBlockFlagCount();
        sim::HostException e = Raised([&] { BuildInitialized(244); });
        EXPECT_EQ(e.code, 553u) << c.name;
        EXPECT_EQ(e.message, c.message) << c.name;
        EXPECT_EQ(Host().SetBlockFlagCount(), flags) << c.name;
    }
    SetPartitions({{0, 9, 8}});
    Host().RemoveSetting("QMP Partition 1 Attribute");
    sim::HostException e = Raised([&] { BuildInitialized(244); });
    EXPECT_EQ(e.message, "Missing parameter: QMP Partition 1 Attribute");
}

}  // namespace
