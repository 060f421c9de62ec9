// Scheme 184: the table pages of the last two blocks with their sector check
// bytes, the table blocks kept at their own numbers, the socket failure for a
// bad table area, the page-0 mark check, and the layouts it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BBMgr_MPF_Uboot.h"
#include "ReedSolomonEcc9.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;

constexpr u32 kId = 184;

class MpfUboot : public bbmtest::SchemeFixture {
protected:
    void SetUp() override { SetPartitions({{0, 99, 90}, {100, 1019, 900}}); }
    BBMgr_MPF_Uboot* Uboot() { return static_cast<BBMgr_MPF_Uboot*>(Scheme()); }
    // Page `page` of logical block `block` as the engine gets it for `socket`.
    Bytes Page(u32 block, u32 page, int socket, BadBlockMgr::DATA_MODE_E& mode) {
        auto window = ImageWindow(block, 1);
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, window->info);
        if (!data[socket]) return Bytes();
        return Bytes(data[socket], data[socket] + PageBytes());
    }
    Bytes TablePage(u32 block, int socket) {
        BadBlockMgr::DATA_MODE_E mode;
        Bytes page = Page(block, 0, socket, mode);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        return page;
    }
    static Bytes Range(const Bytes& page, u32 first, u32 end) { return Bytes(page.begin() + first, page.begin() + end); }
    static bool AllErased(const Bytes& bytes) {
        for (u8 b : bytes)
            if (b != 0xFF) return false;
        return true;
    }
};

// Bytes 512..527 of the worked examples: the pattern, version and the
// sector's nine check bytes.
TEST_F(MpfUboot, TablePagesOfTheWorkedExamples) {
    BuildInitialized(kId);
    PowerUp({{5, 9, 1023}, {}, {}, {}});
    const Bytes main0 = TablePage(1023, 0);
    EXPECT_EQ(Range(main0, 0, 4), (Bytes{0xFF, 0xF3, 0xF3, 0xFF}));
    EXPECT_EQ(main0[255], 0x3F);
    EXPECT_TRUE(AllErased(Range(main0, 3, 255)));
    EXPECT_TRUE(AllErased(Range(main0, 256, 512)));
    EXPECT_EQ(Range(main0, 512, 528), (Bytes{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xE3, 0xD4, 0xF4, 0xFC,
                                              0x76, 0x95, 0x97, 0x19, 0x64}));
    EXPECT_TRUE(AllErased(Range(main0, 528, PageBytes()))) << "sectors 1..3 and their check bytes";

    const Bytes main1 = TablePage(1023, 1);
    EXPECT_EQ(Range(main1, 512, 528), (Bytes{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xC8, 0x7C, 0xA1, 0xAC,
                                              0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
    const Bytes mirror = TablePage(1022, 1);
    EXPECT_TRUE(AllErased(Range(mirror, 0, 512)));
    EXPECT_EQ(Range(mirror, 512, 528), (Bytes{0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xC8, 0x2B, 0x8B, 0xC6,
                                               0x30, 0x9A, 0xEB, 0x9B, 0x35}));
    EXPECT_TRUE(AllErased(Range(mirror, 528, PageBytes())));
}

TEST_F(MpfUboot, OtherPagesOfTheTableBlocksAreErasedAndImageBlocksKeepTheImage) {
    BuildInitialized(kId);
    PowerUp({{}, {}, {}, {}});
    BadBlockMgr::DATA_MODE_E mode;
    for (u32 block : {1022u, 1023u}) {
        const Bytes page = Page(block, 5, 0, mode);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
        EXPECT_EQ(page, Bytes(PageBytes(), 0xFF)) << block;
    }
    const Bytes image = Page(1021, 0, 0, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    const auto tag = PagePattern(1021, 0);
    EXPECT_EQ(Range(image, 0, 4), Bytes(tag.begin(), tag.end()));
}

TEST_F(MpfUboot, PartitionsSkipWhileTheTableBlocksKeepTheirNumbers) {
    BuildInitialized(kId);
    PowerUp({{5, 500}, {}, {}, {}});
    EXPECT_EQ(Translate(4)[0], 4u);
    EXPECT_EQ(Translate(5)[0], 6u);
    EXPECT_EQ(Translate(100)[0], 100u);
    EXPECT_EQ(Translate(500)[0], 501u);
    for (u32 block : {1022u, 1023u}) {
        const auto physical = Translate(block);
        for (int s = 0; s < MAX_SOCKETS; ++s) EXPECT_EQ(physical[s], block) << s;
    }
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1022));
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1023));
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 89));
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 90));
}

// The line names the socket by its index: index 2 shows 2, index 0 shows 0.
TEST_F(MpfUboot, BadBlockInTheTableAreaFailsItsSocket) {
    const struct {
        const char* what;
        bbmtest::BadBlocks bad;
        const char* line;
        u8 mask;
    } cases[] = {
        {"socket index 2, block D - 3", {{}, {}, {7, 1021}}, "skt:2 blkNum:1021", 0x4},
        {"socket index 0, first of two", {{1020, 1023}}, "skt:0 blkNum:1020", 0x1},
        {"socket index 3", {{}, {}, {}, {1022}}, "skt:3 blkNum:1022", 0x8},
        {"just below the area", {{1019}}, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        BuildInitialized(kId);
        Host().ClearEventLog();
        NewSocketFailReports();
        EXPECT_FALSE(PowerUp(c.bad));
        const auto reports = NewSocketFailReports();
        if (!c.line) {
            EXPECT_TRUE(reports.empty());
            continue;
        }
        EXPECT_EQ(EventLogLines(std::string("Device failed due to bad block in table area: ") + c.line), 1);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].op, AlgorithmTypes::BBCHECK);
        EXPECT_EQ(reports[0].mask, c.mask);
        EXPECT_EQ(reports[0].address, 0u);
        EXPECT_EQ(reports[0].detail, 0u);
    }
}

// Partition 2 ends on the table blocks: one bad block pushes its last data
// block (1021) onto the mirror's block, which that socket cannot hold twice.
TEST_F(MpfUboot, DataBlockPushedOntoATableBlockFailsItsSocket) {
    SetPartitions({{0, 99, 90}, {100, 1023, 922}});
    BuildInitialized(kId);
    Host().ClearEventLog();
    NewSocketFailReports();
    EXPECT_FALSE(PowerUp({{}, {200}, {}, {}}));
    EXPECT_EQ(Translate(1021)[0], 1021u);
    EXPECT_EQ(Translate(1021)[1], 1022u);
    const auto reports = NewSocketFailReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 0x2);
    EXPECT_EQ(reports[0].op, AlgorithmTypes::BBCHECK);
    EXPECT_EQ(EventLogLines("Device failed due to image block 1021 on table block 1022: skt:1"), 1);
}

// The engine's page check: which bytes of page 0 differed from 0xFF, per
// socket bit. A factory mark alone makes the block bad.
TEST_F(MpfUboot, PageCheckTakesTheFactoryMark) {
    BuildInitialized(kId);
    std::vector<u16> data(PageBytes()), mask(PageBytes());
    int page = -1;
    EXPECT_EQ(Scheme()->BB_MarkGetNumPages(7), 1);
    EXPECT_EQ(Scheme()->BB_MarkQueryPage(0, 7, page, data.data(), mask.data()), 1);
    EXPECT_EQ(page, 0);
    u32 compared = 0;
    for (u32 w = 0; w < PageBytes(); ++w) {
        EXPECT_EQ(data[w], 0x00FF);
        if (mask[w] != 0xFFFF) ++compared;
    }
    EXPECT_EQ(compared, 3u);
    for (u32 byte : {512u, 517u, 2048u}) EXPECT_EQ(mask[byte], 0xFF00) << "only the device's byte: " << byte;

    const struct {
        const char* what;
        u16 at512, at517, at2048;
        u8 bad;
    } cases[] = {
        {"factory mark only (0x00 at 2048, 512 and 517 erased)", 0, 0, 0x1, 0x1},
        {"all three on socket index 2", 0x4, 0x4, 0x4, 0x4},
        {"controller mark places only", 0x3, 0x3, 0, 0},
        {"nothing differs", 0, 0, 0, 0},
    };
    Scheme()->BB_InitialHandleBBMark();
    u32 block = 10;
    for (const auto& c : cases) {
        std::vector<u16> result(PageBytes(), 0);
        result[512] = c.at512;
        result[517] = c.at517;
        result[2048] = c.at2048;
        EXPECT_EQ(Scheme()->BB_MarkAnalyzePageResult(0, int(block++), result.data()), 0) << c.what;
    }
    std::vector<u8> info(1024, 0xEE);
    EXPECT_EQ(Scheme()->BB_GetBadBlockInfo(info.data()), 1);
    block = 10;
    for (const auto& c : cases) EXPECT_EQ(info[block++], c.bad) << c.what;
    EXPECT_EQ(info[0], 0);
    // A new scan starts from nothing bad.
    Scheme()->BB_InitialHandleBBMark();
    Scheme()->BB_GetBadBlockInfo(info.data());
    EXPECT_EQ(info[10], 0);
}

TEST_F(MpfUboot, TableOfAFourThousandBlockDevice) {
    geometry.devBlocks = geometry.imgBlocks = 4096;
    SetPartitions({{0, 99, 90}});
    BuildInitialized(kId);
    PowerUp({{2047, 2048, 4089}, {}, {}, {}});
    const Bytes page = TablePage(4095, 0);
    EXPECT_EQ(page[511], 0x3F);        // block 2047
    EXPECT_EQ(page[512 + 16], 0xFC);   // block 2048: map byte 512 opens sector 1
    EXPECT_EQ(page[1022 + 16], 0xF3);  // block 4089
    EXPECT_EQ(Range(page, 512, 519), (Bytes{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF}));
    EXPECT_FALSE(AllErased(Range(page, 1047, 1056))) << "sector 1 carries its check bytes";
    EXPECT_TRUE(AllErased(Range(page, 1056, PageBytes())));
}

// 8,192 blocks fill the page's main area with the map: map bytes 1024..2047
// stand in sectors 2 and 3 (page bytes 1056.. and 1584..), each sector with
// its own check bytes.
TEST_F(MpfUboot, TableOfAnEightThousandBlockDevice) {
    geometry.devBlocks = geometry.imgBlocks = 8192;
    SetPartitions({{0, 99, 90}, {100, 8187, 900}});
    BuildInitialized(kId);
    NewSocketFailReports();
    EXPECT_FALSE(PowerUp({{4096, 6143, 8000}, {}, {}, {}}));
    EXPECT_TRUE(NewSocketFailReports().empty());
    EXPECT_EQ(Translate(8191)[0], 8191u);
    const Bytes page = TablePage(8191, 0);
    EXPECT_EQ(page[1056], 0xFC);  // block 4096: map byte 1024 opens sector 2
    EXPECT_EQ(page[1567], 0x3F);  // block 6143: map byte 1535 ends it
    EXPECT_EQ(page[2048], 0xFC);  // block 8000: map byte 2000, sector 3
    EXPECT_TRUE(AllErased(Range(page, 528, 1056))) << "sector 1: no bad block among 2048..4095";
    EXPECT_EQ(Range(page, 512, 519), (Bytes{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF}));
    for (u32 sector : {2u, 3u}) {
        u8 check[9];
        ReedSolomonEcc9::Encode(&page[528 * sector], check);
        EXPECT_EQ(Range(page, 528 * sector + 519, 528 * sector + 528), Bytes(check, check + 9)) << sector;
        EXPECT_FALSE(AllErased(Range(page, 528 * sector + 519, 528 * sector + 528))) << sector;
    }
}

TEST_F(MpfUboot, RefusedLayoutsChangeNoFlag) {
    const struct {
        const char* what;
        bbmtest::Geometry geometry;
        std::vector<bbmtest::Partition> parts;
        u32 code;
        const char* message;
    } cases[] = {
        {"partition end equal to the device size", {}, {{0, 99, 90}, {100, 1024, 2}}, 553,
         "Partition End Address exceeds device size."},
        {"partition end beyond the device", {}, {{0, 1025, 2}}, 553, "Partition End Address exceeds device size."},
        {"map longer than one page", {16384, 16384}, {{0, 99, 90}}, 553,
         "Bad block manager does not support creating tables larger than 1 page."},
        {"map longer than one page by one block", {8196, 8196}, {{0, 99, 90}}, 553,
         "Bad block manager does not support creating tables larger than 1 page."},
        {"16-bit device", {1024, 1024, 64, 20, 1024, 32, 16}, {{0, 99, 90}}, 552,
         "The table page needs an 8-bit device with 2048 + 64-byte pages."},
        {"512-byte pages", {1024, 1024, 32, 20, 512, 16, 8}, {{0, 99, 90}}, 552,
         "The table page needs an 8-bit device with 2048 + 64-byte pages."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        geometry = c.geometry;
        SetPartitions(c.parts);
        BadBlockMgr* scheme = Build(kId);
        const u32 flagCalls = Host().SetBlockFlagCount();
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(Host().SetBlockFlagCount(), flagCalls);
        DestroyScheme();
    }
}

}  // namespace
