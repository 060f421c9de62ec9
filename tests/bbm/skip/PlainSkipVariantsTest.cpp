// The plain skip variants: the alias registrations 181 and 278, the skip
// copies 192, 251 and 23, and the private-area skip 107.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BBMgr_Skip.h"
#include "DebugPrint.h"
#include "SchemeFixture.h"

namespace {

class PlainSkip : public bbmtest::SchemeFixture {};

TEST_F(PlainSkip, AliasesBuildTheSkipSchemeUnderTheirOwnName) {
    struct Case {
        u32 id;
        const char* line;
    };
    const Case cases[] = {
        {181, "Bad blocking scheme = Skip with Atmel BBM Largepage"},
        {278, "Bad blocking scheme = Skip With 3 ByteECC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Host().ClearEventLog();
        BadBlockMgr* scheme = BuildInitialized(c.id);
        EXPECT_NE(dynamic_cast<BBMgr_Skip*>(scheme), nullptr);
        EXPECT_EQ(Host().EventLog().front(), c.line);
        sim::DebugPrint::Clear();
        DestroyScheme();
        EXPECT_EQ(sim::DebugPrint::Text(), "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    }
}

// Every page of these schemes is the image page itself: no code bytes.
TEST_F(PlainSkip, VariantsPlaceAndServePagesAsTheSkipScheme) {
    for (u32 id : {181u, 278u, 192u, 251u, 23u}) {
        SCOPED_TRACE(id);
        BuildInitialized(id);
        EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
        EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1004u);
        EXPECT_FALSE(PowerUp({{}, {3, 4}, {}, {2, 6, 7}}));
        EXPECT_EQ(Translate(3), (std::array<u32, 4>{3, 5, 3, 4}));
        EXPECT_EQ(Translate(5), (std::array<u32, 4>{5, 7, 5, 8}));
        auto window = ImageWindow(5, 1);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(5, 9, mode, data, window->info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
        EXPECT_EQ(data[0], window->bytes.data() + 9 * PageBytes());
        EXPECT_EQ(data[3], data[0]);
        EXPECT_FALSE(Scheme()->HasSpecialBBmark());
        EXPECT_EQ(Scheme()->NeedBBMStyleErase(), 0);
    }
}

TEST_F(PlainSkip, CopiesRaiseWithTheirOwnFileAndTraceTheirOwnLine) {
    struct Case {
        u32 id;
        const char* file;
        const char* trace;
    };
    const Case cases[] = {
        {192, "..\\BBMgr_Skip_Monahans_ECC", "BBMgr_Skip_Monahans_ECC: dtor\nBadBlockMgr: dtor\n"},
        {251, "..\\BBMgr_Skip", "BBMgr_Skip_BCH24EC: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {23, "..\\BBMgr_Thales_Nav_Skip", "BBMgr_Thales_Nav_Skip: dtor\nBadBlockMgr: dtor\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Host().ResetSockets();
        BuildInitialized(c.id);
        EXPECT_FALSE(PowerUp({{1019, 1020, 1021, 1022, 1023}}));
        Host().SetSocketActive(0, false);
        sim::HostException e = Raised([&] { Translate(1019); });
        EXPECT_EQ(e.code, 40u);
        EXPECT_EQ(e.file, c.file);
        sim::DebugPrint::Clear();
        DestroyScheme();
        EXPECT_EQ(sim::DebugPrint::Text(), c.trace);
    }
}

// ---------------------------------------------------------------- scheme 107

TEST_F(PlainSkip, PrivateAreaCoversOnlyItsBlocks) {
    struct Case {
        u32 blocks, imgBlocks, count;
    };
    const Case cases[] = {{33, 1024, 33}, {0, 1024, 0}, {1004, 1024, 1004}, {33, 20, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        geometry.imgBlocks = c.imgBlocks;
        Host().SetSetting("Blocks of Private Area", c.blocks);
        BuildInitialized(107);
        EXPECT_EQ(Scheme()->NumBlocksProgGet(), c.count);
        EXPECT_EQ(Scheme()->NumBlocksReadGet(), c.count);
    }
}

TEST_F(PlainSkip, PrivateAreaBlocksSkipPastItsNominalEnd) {
    Host().SetSetting("Blocks of Private Area", 33);
    BuildInitialized(107);
    // Bad block 0 fails the socket (the base check), the map still skips it.
    PowerUp({{0, 1}});
    EXPECT_EQ(Translate(0)[0], 2u);
    EXPECT_EQ(Translate(1)[0], 3u);
    EXPECT_EQ(Translate(32)[0], 34u);
    EXPECT_EQ(Translate(32)[1], 32u);
}

TEST_F(PlainSkip, PrivateAreaRefusals) {
    struct Case {
        const char* what;
        bool present;
        u32 blocks, spareWords;
        const char* message;
    };
    const Case cases[] = {
        {"absent", false, 0, 64, "Missed Special Feature 'Blocks of Private Area'"},
        {"one past the guaranteed good blocks", true, 1005, 64,
         "the value of 'Blocks of Private Area' is over range!"},
        {"small pages", true, 33, 16, "Only Large page devices supportted by this BBM now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.spareWords = c.spareWords;
        geometry.mainWords = c.spareWords == 64 ? 2048 : 512;
        if (c.present)
            Host().SetSetting("Blocks of Private Area", c.blocks);
        else
            Host().RemoveSetting("Blocks of Private Area");
        BadBlockMgr* scheme = Build(107);
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "..\\BBMgr_Skip_PrivateArea");
    }
}

}  // namespace
