// The boot-area layouts without a map, 127 and 169: the pool replacements
// of the worked cases, the limits that fail a socket, a pool that runs out
// and the geometries the layout does not serve.
#include <gtest/gtest.h>

#include <vector>

#include "BBMgr_PAN_No_Map.h"
#include "BBMgr_PAN_No_Map_Config.h"
#include "SchemeFixture.h"
#include "SourceLines.h"

namespace {

constexpr u32 kNoMap = 127, kConfig = 169;

typedef std::array<u32, MAX_SOCKETS> Four;

Four All(u32 b) { return Four{b, b, b, b}; }

std::vector<u32> Range(u32 first, u32 count) {
    std::vector<u32> out;
    for (u32 b = first; b < first + count; ++b) out.push_back(b);
    return out;
}

class PanBootArea : public bbmtest::SchemeFixture {
protected:
    PanBootArea() { geometry.maxBad = 60; }
};

TEST_F(PanBootArea, NoBadBlocksIsTheIdentityAndThePoolIsNotProgrammed) {
    for (u32 id : {kNoMap, kConfig}) {
        Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
        BuildInitialized(id);
        ASSERT_FALSE(PowerUp({}));
        EXPECT_EQ(Scheme()->NumBlocksProgGet(), 480u);
        EXPECT_EQ(Scheme()->NumBlocksReadGet(), 480u);
        for (u32 b : {0u, 3u, 479u}) EXPECT_EQ(Translate(b), All(b));
        EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 479));
        for (u32 b : {480u, 511u, 1023u}) EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
    }
}

TEST_F(PanBootArea, WorkedReplacementsFromTheTopOfThePool) {
    struct Case {
        std::vector<u32> bad;
        u32 block, expected;
    } cases[] = {
        {{3, 7}, 3, 511},
        {{3, 7}, 7, 510},
        {{3, 511}, 3, 510},
        {{3, 7, 509, 511}, 7, 508},
        {{3, 7, 600}, 7, 510},
    };
    for (u32 id : {kNoMap, kConfig})
        for (const Case& c : cases) {
            BuildInitialized(id);
            ASSERT_FALSE(PowerUp({{}, c.bad}));
            const Four got = Translate(c.block);
            EXPECT_EQ(got[1], c.expected) << id << " block " << c.block;
            EXPECT_EQ(got[0], c.block);
            EXPECT_TRUE(NewSocketFailReports().empty());
        }
}

TEST_F(PanBootArea, MoreListedBlocksThanThePoolFailThatSocket) {
    BuildInitialized(kNoMap);
    ASSERT_FALSE(PowerUp({{}, {}, Range(600, 33)}));  // all beyond the boot area
    EXPECT_EQ(EventLogLines("Too many bad blocks in SKT2 (33 bad blks)"), 1);
    const auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x4);
}

TEST_F(PanBootArea, ConfigCountsOnlyTheBootArea) {
    BuildInitialized(kConfig);
    ASSERT_FALSE(PowerUp({Range(600, 40)}));
    EXPECT_TRUE(NewSocketFailReports().empty());

    Host().SetSetting("# of Allowable Bad Blocks in Boot Area", 5);
    BuildInitialized(kConfig);
    ASSERT_FALSE(PowerUp({{}, Range(10, 6)}));
    EXPECT_EQ(EventLogLines("Too many bad blocks in Boot Storage Area of SKT3 (6 bad blks)"), 1);
    const auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x2);
    Host().RemoveSetting("# of Allowable Bad Blocks in Boot Area");
}

// A limit above the pool lets a socket through whose pool then runs out:
// that socket is failed and its unplaced blocks go nowhere, where an error
// would have ended the job for every socket.
TEST_F(PanBootArea, ThePoolRunningOutFailsThatSocketAndTheJobGoesOn) {
    Host().SetSetting("# of Allowable Bad Blocks in Boot Area", 40);
    BuildInitialized(kConfig);
    ASSERT_FALSE(PowerUp({Range(100, 35), {5}}));
    EXPECT_EQ(EventLogLines("Too many bad blocks in Device SKT4"), 1);
    const auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x1);
    EXPECT_EQ(Translate(100)[0], 511u);
    EXPECT_EQ(Translate(131)[0], 480u);
    EXPECT_EQ(Translate(132)[0], kNoBlock);
    EXPECT_EQ(Translate(5)[1], 511u);
    Host().RemoveSetting("# of Allowable Bad Blocks in Boot Area");
}

TEST_F(PanBootArea, GeometriesTheTableDoesNotServe) {
    struct Case {
        u32 mainWords, pagesPerBlock, devBlocks, code;
    } cases[] = {
        {512, 64, 1024, 40},   // no table row
        {512, 32, 512, 552},   // boot area of 1024 blocks past the device end
    };
    for (u32 id : {kNoMap, kConfig})
        for (const Case& c : cases) {
            geometry.mainWords = c.mainWords;
            geometry.spareWords = c.mainWords / 32;
            geometry.pagesPerBlock = c.pagesPerBlock;
            geometry.devBlocks = geometry.imgBlocks = c.devBlocks;
            Build(id);
            const auto e = Raised([&] { Scheme()->Initialize(); });
            EXPECT_EQ(e.code, c.code) << id;
        }
    geometry = bbmtest::Geometry();
    geometry.mainWords = 4096;
    geometry.spareWords = 128;
    BuildInitialized(kNoMap);
    ASSERT_FALSE(PowerUp({{3}}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 240u);
    EXPECT_EQ(Translate(3)[0], 255u);
    // Past the boot area: error 40 from the shared translation, at its own
    // file's line that raises it.
    const auto e = Raised([&] { Translate(256); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(e.file, "..\\PanBootAreaBase");
    EXPECT_NE(platform_test::LineText("bbm/filesystem/PanBootAreaBase.cpp", e.line).find("ErrorRaise(ERR_SCHEME"),
              std::string::npos);
}

}  // namespace
