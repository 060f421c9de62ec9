// Scheme 108: the remap table page against the worked examples, the
// count-down of replacements, the sockets it cannot serve, the optional
// check bytes, the unprogrammed pages and the layouts it refuses.
#include <gtest/gtest.h>

#include "ECC_Monahans_6BYTE.h"
#include "MonahansFixture.h"

namespace {

using montest::Bytes;
using montest::Slice;

constexpr u32 kMonahans = 108;
typedef std::array<u32, MAX_SOCKETS> Blocks;

class Monahans : public montest::MonahansFixture {
protected:
    void Start(u32 reserved) {
        Set("MON: Number of Reserved blocks", reserved);
        BuildInitialized(kMonahans);
    }
};

TEST_F(Monahans, WorkedTableForBadBlocks100And1023) {
    Start(16);
    ASSERT_FALSE(PowerUp({{100, 1023}}));
    const Bytes page = TablePage(0);
    EXPECT_EQ(Slice(page, 0, 12), (Bytes{0x4E, 0x52, 0x02, 0x00, 0x64, 0x00, 0xFE, 0x03, 0xFF, 0x03, 0xFF, 0xFF}));
    EXPECT_EQ(Slice(page, 12, 4 * 16 + 4 - 12), Bytes(4 * 16 + 4 - 12, 0xFF));
    const Bytes image = ImageTablePage();
    EXPECT_EQ(Slice(page, 68, page.size() - 68), Slice(image, 68, image.size() - 68));
    EXPECT_EQ(Translate(100), (Blocks{1022, 100, 100, 100}));
    // A socket without bad blocks: the header alone.
    EXPECT_EQ(Slice(TablePage(1), 0, 8), (Bytes{0x4E, 0x52, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(Monahans, ReplacementsCountDownFromTheTop) {
    Start(20);
    ASSERT_FALSE(PowerUp({{}, {100, 200, 1020}}));
    EXPECT_EQ(Translate(100)[1], 1023u);
    EXPECT_EQ(Translate(200)[1], 1022u);
    EXPECT_EQ(Slice(TablePage(1), 12, 4), (Bytes{0xFC, 0x03, 0xFF, 0xFF}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(Raised([&] { Pages(1004, 0); }).code, 40u);
    EXPECT_EQ(Raised([&] { Pages(3, 64); }).code, 40u);
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1004));
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1003));
}

// R entries fit; one more fails that socket alone, and its translation
// never reads past the R replacements it has room for.
TEST_F(Monahans, TooManyBadBlocksFailOneSocket) {
    Start(3);
    ASSERT_FALSE(PowerUp({{10, 20, 30}, {10, 20, 30, 40}}));
    EXPECT_EQ(EventLogLines("Found too many bad blocks: 4, on DUT3, max allowed is 3 \n"), 1);
    const auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x2);
    EXPECT_EQ(fails[0].detail, 1u);
    EXPECT_EQ(Translate(40), (Blocks{40, 40, 40, 40}));
    EXPECT_EQ(Translate(30), (Blocks{1021, 30, 30, 30}));
}

TEST_F(Monahans, RefusedSettingsAndLayouts) {
    struct Case {
        const char* what;
        u32 reserved;  // 0xFFFFFFFF: absent
        u32 next;      // 0: absent
        u32 code;
        const char* message;
    } cases[] = {
        {"absent", 0xFFFFFFFF, 0, 553, "Missed Special Feature 'MON: Number of Reserved blocks'"},
        {"over the device", 1025, 0, 553, "the value of 'MON: Number of Reserved blocks' is over range!"},
        {"the device: table too big", 1024, 0, 553, "No Enough space for the BB table\n"},
        {"511 entries", 511, 0, 553, "No Enough space for the BB table\n"},
    };
    for (const Case& c : cases) {
        Host().RemoveSetting("MON: Number of Reserved blocks");
        Host().RemoveSetting("MON: Next Block of Reserved Area");
        if (c.reserved != 0xFFFFFFFF) Set("MON: Number of Reserved blocks", c.reserved);
        if (c.next) Set("MON: Next Block of Reserved Area", c.next);
        Build(kMonahans);
        const u32 flagsBefore = Host().SetBlockFlagCount();
        const auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, c.code) << c.what;
        EXPECT_EQ(e.message, c.message) << c.what;
        EXPECT_EQ(e.file, "..\\BBMgr_Monahans") << c.what;
        EXPECT_EQ(Host().SetBlockFlagCount(), flagsBefore) << c.what;
    }
    Set("MON: Number of Reserved blocks", 510);
    Host().RemoveSetting("MON: Next Block of Reserved Area");
    Build(kMonahans);
    Scheme()->Initialize();
}

// An area that ends below the device end (or past it) is served; a socket
// fails alone when a bad block the job writes gets as its replacement a
// block the job also writes, or none on the device. Bad blocks the job does
// not write need nothing.
TEST_F(Monahans, ReservedAreaBelowTheTopFailsOnlyTheSocketsItCannotServe) {
    struct Case {
        const char* what;
        u32 imageBlocks, next;
        std::vector<u32> deselected;
        montest::Bytes failedSockets;  // socket indexes
        std::vector<std::string> lines;
        u32 socket0Block100;  // translation of image block 100 on socket 0
    } cases[] = {
        {"small image: nothing collides", 500, 600, {}, {}, {}, 599},
        {"image over the area", 1024, 600, {}, {0, 2},
         {"Bad block 100 on DUT4 needs block 599 as its replacement, which the image also programs",
          "Bad block 700 on DUT2 lies at or above the reserved area, where the table names no replacement"},
         100},
        {"replacement block not selected", 1024, 600, {599, 700}, {}, {}, 599},
        {"area past the device end", 1024, 1030, {}, {0}, {"Bad block 100 on DUT4 has no replacement on the device"},
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.imgBlocks = c.imageBlocks;
        Set("MON: Next Block of Reserved Area", c.next);
        Start(20);
        for (u32 b : c.deselected) Host().SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
        NewSocketFailReports();
        Host().ClearEventLog();
        // Socket 3's only bad block lies above what the job writes.
        ASSERT_FALSE(PowerUp({{100}, {}, {700}, {1010}}));
        const auto fails = NewSocketFailReports();
        ASSERT_EQ(fails.size(), c.failedSockets.size());
        for (size_t k = 0; k < fails.size(); ++k) {
            EXPECT_EQ(fails[k].mask, 1u << c.failedSockets[k]);
            EXPECT_EQ(fails[k].op, AlgorithmTypes::READ);
            EXPECT_EQ(EventLogLines(c.lines[k]), 1) << c.lines[k];
        }
        EXPECT_EQ(EventLogLinesWith(" on DUT"), int(c.lines.size()));
        EXPECT_EQ(Translate(100)[0], c.socket0Block100);
        // A failed socket gets no table; a served one lists its blocks.
        const bool socket0Served = c.failedSockets.empty() || c.failedSockets[0] != 0;
        EXPECT_EQ(TablePage(0)[2], socket0Served ? 1 : 0xFF);
        EXPECT_EQ(Slice(TablePage(3), 0, 8), (Bytes{0x4E, 0x52, 0x01, 0x00, 0xF2, 0x03, 0xFF, 0xFF}));
    }
}

// An image that ends inside the area: a bad block there that the job
// writes would go to a replacement the table does not name (it shows
// 0xFFFF from the area's first block up), so that socket fails; one above
// the image's end is only listed.
TEST_F(Monahans, WrittenBadBlockInsideTheAreaFailsItsSocket) {
    geometry.imgBlocks = 590;
    Set("MON: Next Block of Reserved Area", 600);
    Start(20);
    ASSERT_FALSE(PowerUp({{100, 585}, {100, 595}}));
    const auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x1);
    EXPECT_EQ(EventLogLines("Bad block 585 on DUT4 lies at or above the reserved area, "
                            "where the table names no replacement"),
              1);
    EXPECT_EQ(Translate(100)[1], 599u);
    const Bytes entries{0x4E, 0x52, 0x02, 0x00, 0x64, 0x00, 0x57, 0x02, 0x53, 0x02, 0xFF, 0xFF};
    EXPECT_EQ(Slice(TablePage(1), 0, 12), entries);
}

TEST_F(Monahans, SmallPagesAreRefused) {
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    Set("MON: Number of Reserved blocks", 20);
    Build(kMonahans);
    const auto e = Raised([&] { Scheme()->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Only Large page devices supportted by this BBM now");
}

TEST_F(Monahans, CheckBytesOfEachPieceAfterTheTable) {
    Set("Spare area", 1);
    Start(16);
    ASSERT_FALSE(PowerUp({{100, 1023}}));
    const Bytes page = TablePage(0);
    const Bytes image = ImageTablePage();
    EXPECT_EQ(Slice(page, 2048, 40), Slice(image, 2048, 40));
    for (u32 k = 0; k < 4; ++k) {
        u8 ecc[6];
        ECC_Monahans_6BYTE(page.data() + 512 * k, ecc, 1);
        EXPECT_EQ(Slice(page, 2048 + 40 + 6 * k, 6), Bytes(ecc, ecc + 6)) << k;
    }
}

TEST_F(Monahans, SixteenBitDeviceExchangesEveryPair) {
    geometry.dataWidth = 16;
    geometry.mainWords = 1024;
    geometry.spareWords = 32;
    Set("Spare area", 1);
    Start(16);
    ASSERT_FALSE(PowerUp({{100, 1023}}));
    const Bytes page = TablePage(0);
    EXPECT_EQ(Slice(page, 0, 12), (Bytes{0x52, 0x4E, 0x00, 0x02, 0x00, 0x64, 0x03, 0xFE, 0x03, 0xFF, 0xFF, 0xFF}));
    u8 ecc[6];
    ECC_Monahans_6BYTE(page.data() + 512, ecc, 2);
    EXPECT_EQ(Slice(page, 2048 + 46, 6), (Bytes{ecc[1], ecc[0], ecc[3], ecc[2], ecc[5], ecc[4]}));
}

TEST_F(Monahans, ForceFillLeavesThe23PagesBelowTheTableUnprogrammed) {
    for (u32 force : {1u, 2u}) {
        Set("MON: Force filling FF to reserved bad block tables", force);
        Start(16);
        ASSERT_FALSE(PowerUp({}));
        for (u32 p : {39u, 40u, 62u}) {
            const bool blank = force == 1 && p >= 40;
            EXPECT_EQ(Pages(0, p)[0].empty(), blank) << force << " page " << p;
        }
        EXPECT_EQ(Slice(TablePage(0), 0, 2), (Bytes{0x4E, 0x52}));
        EXPECT_FALSE(Pages(1, 50)[0].empty());
    }
}

}  // namespace
