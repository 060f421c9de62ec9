// Schemes 259 and 261: the shared partition skip layout, the on-chip ECC
// answer of 259 and the boot table page of 261 with its SmartMedia codes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "PartitionFixture.h"
#include "SmartMediaEcc21.h"
#include "../skip/SocketPages.h"

namespace {

using bbmtest::Partition;
using skiptest::Bytes;

constexpr u32 kNo = 0xFFFFFFFF;

using partitiontest::Blocks;

class MixedEcc : public partitiontest::PartitionFixture {};

TEST_F(MixedEcc, BothSchemesSkipInsidePartitionsAndDeselectTheRest) {
    for (u32 id : {259u, 261u}) {
        SCOPED_TRACE(id);
        Host().ResetSockets();
        Host().SetAllBlockFlags(1, true);
        SetPartitions({{0, 9, 4}, {10, 99, 50}});
        BuildInitialized(id);
        std::vector<u32> off = Blocks(4, 10);
        for (u32 b : Blocks(60, 1024)) off.push_back(b);
        EXPECT_EQ(Host().BlocksFlagOff(1, 1024), off);
        EXPECT_FALSE(Scheme()->HasSpecialBBmark());
        EXPECT_FALSE(PowerUp({{2}, {}, {}, {11, 12, 13}}));
        EXPECT_EQ(Translate(2)[0], 3u);
        EXPECT_EQ(Translate(11)[3], 14u);
        EXPECT_EQ(Translate(5)[0], 6u);  // a reserve block of partition 1
        EXPECT_EQ(Translate(200)[0], kNo);
        DestroyScheme();
    }
}

TEST_F(MixedEcc, ShortageLineNamesTheSocket) {
    SetPartitions({{0, 9, 8}});
    BuildInitialized(261);
    EXPECT_FALSE(PowerUp({{}, {}, {1, 2, 3}, {}}));
    EXPECT_EQ(EventLogLines("Not enough blocks in partition 0 on SKT 2 \n"), 1);
    EXPECT_EQ(Host().FailedMask(), 0x4);
}

TEST_F(MixedEcc, OnChipEccIsExpectedFromThe2ndPartitionsStart) {
    struct Case {
        const char* what;
        std::vector<Partition> rows;
        int block;
        int state;
    };
    const Case cases[] = {
        {"below partition 2", {{0, 9, 4}, {100, 199, 50}}, 99, 0},
        {"its first block", {{0, 9, 4}, {100, 199, 50}}, 100, 15},
        {"a block of no partition above it", {{0, 9, 4}, {100, 199, 50}}, 500, 15},
        {"partition 2 unused", {{0, 9, 4}}, 500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPartitions(c.rows);
        BuildInitialized(259);
        EXPECT_EQ(Scheme()->QueryExpOnChipECCState(c.block), c.state);
        DestroyScheme();
    }
}

TEST_F(MixedEcc, BootTablePageCarriesEachSocketsBlocksAndCodes) {
    geometry.maxBad = 400;
    SetPartitions({{0, 0, 1}, {1, 499, 100}});
    BuildInitialized(261);
    // Socket 0: logical block 1 on device block 300 (blocks 1-299 bad).
    EXPECT_FALSE(PowerUp({Blocks(1, 300), {}, {5}, {}}));
    auto window = ImageWindow(0, 1);
    const u8* image = window->bytes.data();
    const auto pages = skiptest::SocketPages(Scheme(), 0, 0, window->info, 2112);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        Bytes expect(2112, 0xFF);
        std::copy(image, image + 2048, expect.begin());
        for (u32 i = 0; i < 32; ++i) expect[8 + i] = u8(Translate(i + 1)[s]);
        for (u32 j = 0; j < 8; ++j)
            SmartMediaEcc21(&expect[256 * j], &expect[2048 + 4 * j + 1], &expect[2048 + 4 * j],
                            &expect[2048 + 4 * j + 2]);
        EXPECT_EQ(pages[s], expect);
    }
    EXPECT_EQ(pages[0][8], 0x2C);                   // device block 300
    EXPECT_EQ(pages[2][8 + 4], 6);                  // logical 5 past bad block 5
    EXPECT_EQ(pages[1][40], image[40]);             // the 33rd entry is not written
    skiptest::ExpectSharedImagePage(Scheme(), 0, 1, window->info, PagePattern(0, 1));
}

// The codes go where the layout puts them, whatever spare byte the engine
// reads marks at (a job that writes a code over it switches the image's
// mark check off); only a spare area without room for them is refused.
TEST_F(MixedEcc, BootPagesAreRefusedOnlyWithoutRoomForTheCodes) {
    struct Case {
        const char* what;
        u32 spareWords;
        int markPosition;  // -1: the default
        const char* message;
    };
    const Case cases[] = {
        {"this device: its mark under the first code", 64, -1, nullptr},
        {"a mark under the last code", 64, 30, nullptr},
        {"a mark in the erased byte between codes", 64, 3, nullptr},
        {"8 sectors need 32 spare bytes", 16, 20, "The page has no room for a code per 256-byte sector."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.spareWords = c.spareWords;
        Host().RemoveSetting("BB: mark position");
        if (c.markPosition >= 0) Host().SetSetting("BB: mark position", u32(c.markPosition));
        SetPartitions({{0, 9, 4}});
        if (!c.message) {
            BuildInitialized(261);
            DestroyScheme();
            continue;
        }
        const sim::HostException e = Refused(261);
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "..\\BBMgr_Skip_ECC_BL");
    }
}

}  // namespace
