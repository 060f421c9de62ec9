// The schemes None, Skip and Qualcomm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BBMgr_Skip.h"
#include "DebugPrint.h"
#include "LM_Phapi.h"
#include "SchemeFixture.h"

namespace {

class BaseSchemes : public bbmtest::SchemeFixture {};

// Block 0 is bad at socket index 0, yet no failure is reported, and the bad blocks 3 and 5
// translate to themselves. Both counts are the device's 1024 blocks until a smaller image of 1000
// blocks limits them.
TEST_F(BaseSchemes, NoneWritesOneToOneAndIgnoresBadBlocks) {
    BadBlockMgr* scheme = BuildInitialized(0);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 1024u);
    EXPECT_FALSE(PowerUp({{0, 3}, {}, {}, {5}}));
    EXPECT_TRUE(Host().SocketFailReports().empty());
    EXPECT_EQ(Translate(3), (std::array<u32, 4>{3, 3, 3, 3}));
    EXPECT_EQ(Translate(5), (std::array<u32, 4>{5, 5, 5, 5}));

    geometry.imgBlocks = 1000;
    scheme = BuildInitialized(0);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 1000u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 1000u);
}

TEST_F(BaseSchemes, NoneMarkerOffsetSetting) {
    struct Case {
        const char* what;
        bool present;
        u32 value, mainWords, offset;
    };
    const Case cases[] = {
        {"absent", false, 0, 2048, 0},
        {"1 on 2048-word pages", true, 1, 2048, 48},
        {"2 changes nothing", true, 2, 2048, 0},
        {"2 on small pages", true, 2, 512, 0},
    };
    // The setting outlives a case, so the absent case has to remove it rather than just not set
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.mainWords = c.mainWords;
        if (c.present)
            Host().SetSetting("Bad Block Marker Offset", c.value);
        else
            Host().RemoveSetting("Bad Block Marker Offset");
        // The offset is settled by construction, so it can be read without Initialize.
        EXPECT_EQ(Build(0)->GetBadBlockMarkOffset(), c.offset);
    }
}

// Value 1 is accepted on 2048-word pages but refused on 512-word ones. The error leaves during
// construction, so the live count of 0 shows that the pool block was given back.
TEST_F(BaseSchemes, NoneRefusesTheMarkerOffsetOnOtherPagesWithoutLeaking) {
    geometry.mainWords = 512;
    Host().SetSetting("Bad Block Marker Offset", 1);
    sim::HostException e = Raised([&] { Build(0); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Invalid setting for \"BB Marker Offset\"");
    EXPECT_EQ(e.file, "..\\BBMgr_None");
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
}

// 1024 blocks less the 20 allowed bad ones leave 1004; an image of 900 blocks is smaller and wins.
// On socket index 1 the bad pair 3, 4 moves logical 3 to 5, while block 2 lies before it and
// stays.
TEST_F(BaseSchemes, SkipCountsAndTranslation) {
    BadBlockMgr* scheme = BuildInitialized(1);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 1004u);
    EXPECT_FALSE(PowerUp({{}, {3, 4}, {}, {}}));
    EXPECT_EQ(Translate(3), (std::array<u32, 4>{3, 5, 3, 3}));
    EXPECT_EQ(Translate(2), (std::array<u32, 4>{2, 2, 2, 2}));

    geometry.imgBlocks = 900;
    EXPECT_EQ(BuildInitialized(1)->NumBlocksProgGet(), 900u);
}

TEST_F(BaseSchemes, SkipTranslationPastTheEndFailsOnEverySocket) {
    Host().SetSocketPresent(2, false);
    BBMgr_Skip* scheme = static_cast<BBMgr_Skip*>(BuildInitialized(1));
    PowerUp({{}, {}, {1000, 1001, 1002, 1003, 1004}, {}});
    u32 physical[MAX_SOCKETS];
    // Five bad blocks below 1020 move it to 1025, past the last block 1023. This form raises the
    // error although socket index 2 is inactive.
    sim::HostException e = Raised([&] { scheme->BlockNumTranslate(1020, physical, 0); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_FALSE(e.hasMessage);
    EXPECT_EQ(e.file, "..\\BBMgr_Skip");
    // The base form keeps the inactive socket's value silently.
    scheme->BlockNumTranslate_Skip(1020, physical, 0);
    EXPECT_EQ(physical[2], 1025u);
}

// Bad blocks below the start block do not shift the result. From 3, block 2 is ignored and 6, 7
// lie beyond, so 5 stays 5; from 0, block 2 moves 5 to 6, and the bad 6 and 7 push it on to 8.
TEST_F(BaseSchemes, SkipLowerBound) {
    BBMgr_Skip* scheme = static_cast<BBMgr_Skip*>(BuildInitialized(1));
    PowerUp({{2, 6, 7}});
    u32 physical[MAX_SOCKETS];
    scheme->BlockNumTranslate(5, physical, 3);
    EXPECT_EQ(physical[0], 5u);
    scheme->BlockNumTranslate(5, physical, 0);
    EXPECT_EQ(physical[0], 8u);
}

TEST_F(BaseSchemes, QualcommBehavesAsSkip) {
    const bbmtest::BadBlocks bad = {{1, 2, 50}, {3, 4}, {}, {1000, 1001}};
    std::vector<std::array<u32, 4>> skipMap, qualcommMap;
    for (u32 id : {1u, 6u}) {
        BadBlockMgr* scheme = BuildInitialized(id);
        EXPECT_EQ(scheme->NumBlocksProgGet(), 1004u);
        EXPECT_FALSE(PowerUp(bad));
        auto& map = id == 1 ? skipMap : qualcommMap;
        // The whole logical range is mapped, so a difference at any block shows, including those
        // moved by 1000 and 1001 near the end.
        for (u32 logical = 0; logical < scheme->NumBlocksProgGet(); ++logical) map.push_back(Translate(logical));
    }
    EXPECT_EQ(skipMap, qualcommMap);
    EXPECT_EQ(qualcommMap[3], (std::array<u32, 4>{5, 5, 3, 3}));  // the 4th good block
}

TEST_F(BaseSchemes, DestructorsTraceEachClassLevel) {
    struct Case {
        u32 id;
        const char* trace;
    };
    const Case cases[] = {
        {0, "BBMgr_None: dtor\nBadBlockMgr: dtor\n"},
        {1, "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {6, "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        BuildInitialized(c.id);
        // Clearing after the build leaves just the destruction in the trace. The most derived
        // class comes first, and scheme 6 passes through BBMgr_Skip because it derives from it.
        sim::DebugPrint::Clear();
        DestroyScheme();
        EXPECT_EQ(sim::DebugPrint::Text(), c.trace);
    }
}

}  // namespace
