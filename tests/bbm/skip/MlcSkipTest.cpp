// The MLC skip schemes (98, 138, 176, 186 and 139): the plain skip placement
// with pages left erased, fixed ones of logical block 0 or, while the host
// programs, every page whose image data are all 0xFF.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DebugPrint.h"
#include "SchemeFixture.h"

namespace {

class MlcSkip : public bbmtest::SchemeFixture {
protected:
    // The pages of `block` the scheme hands the engine as null.
    std::set<u32> ErasedPages(u32 block) {
        auto window = ImageWindow(block, 1);
        std::set<u32> pages;
        for (u32 p = 0; p < geometry.pagesPerBlock; ++p) {
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
            u8* data[MAX_SOCKETS] = {};
            Scheme()->PageDataGet(block, p, mode, data, window->info);
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
            if (!data[0]) {
                for (u8* d : data) EXPECT_EQ(d, nullptr);
                pages.insert(p);
            }
        }
        return pages;
    }
};

std::set<u32> Range(u32 first, u32 last, std::set<u32> more = {}) {
    for (u32 p = first; p <= last; ++p) more.insert(p);
    return more;
}

TEST_F(MlcSkip, FixedPagesOfBlockZeroStayErased) {
    struct Case {
        u32 id;
        u32 pagesPerBlock;
        std::set<u32> block0;
    };
    const Case cases[] = {
        {98, 64, Range(2, 5)},          {138, 64, Range(4, 9)},         {176, 64, Range(4, 9)},
        {186, 64, Range(4, 9)},         {98, 128, Range(2, 5, {126, 127})}, {138, 128, Range(4, 9, {126, 127})},
        {176, 128, Range(4, 9, {126, 127})}, {186, 128, Range(4, 9, {126, 127})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " with " + std::to_string(c.pagesPerBlock) + " pages a block");
        geometry.pagesPerBlock = c.pagesPerBlock;
        BuildInitialized(c.id);
        EXPECT_FALSE(PowerUp({}));
        EXPECT_EQ(ErasedPages(0), c.block0);
        EXPECT_TRUE(ErasedPages(1).empty());
        EXPECT_TRUE(ErasedPages(7).empty());
    }
}

TEST_F(MlcSkip, ReadingServesTheErasedPagesToo) {
    BuildInitialized(98);
    auto window = ImageWindow(0, 1);
    u8* data = nullptr;
    Scheme()->PageDataGetRead(0, 3, data, window->info);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], bbmtest::SchemeFixture::PagePattern(0, 3)[0]);
    EXPECT_EQ(data[2], bbmtest::SchemeFixture::PagePattern(0, 3)[2]);
}

TEST_F(MlcSkip, AllFiveSkipEachSocketsBadBlocks) {
    for (u32 id : {98u, 138u, 176u, 186u, 139u}) {
        SCOPED_TRACE(id);
        BuildInitialized(id);
        EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
        EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1004u);
        EXPECT_FALSE(PowerUp({{3, 4}, {}, {}, {1}}));
        EXPECT_EQ(Translate(0), (std::array<u32, 4>{0, 0, 0, 0}));
        EXPECT_EQ(Translate(3), (std::array<u32, 4>{5, 3, 3, 4}));
        EXPECT_EQ(Translate(4), (std::array<u32, 4>{6, 4, 4, 5}));
    }
}

TEST_F(MlcSkip, TranslationPastTheDeviceEndRaisesEvenForAnInactiveSocket) {
    const char* files[] = {"..\\BBMgr_Skip_MLC", "..\\BBMgr_Skip_MLC2", "..\\BBMgr_Skip_MLC4", "..\\BBMgr_Skip_MLC5",
                           "..\\BBMgr_Skip_MLC3"};
    const u32 ids[] = {98, 138, 176, 186, 139};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(ids[k]);
        Host().ResetSockets();
        BuildInitialized(ids[k]);
        // Five bad blocks near the end push logical 1019 to block 1024.
        EXPECT_FALSE(PowerUp({{}, {}, {1019, 1020, 1021, 1022, 1023}, {}}));
        Host().SetSocketActive(2, false);
        sim::HostException e = Raised([&] { Translate(1019); });
        EXPECT_EQ(e.code, 40u);
        EXPECT_EQ(e.file, files[k]);
    }
}

TEST_F(MlcSkip, DestructorTraces) {
    const char* lines[] = {"BBMgr_Skip_MLC: dtor\n", "BBMgr_Skip_MLC2: dtor\n", "BBMgr_Skip_MLC4: dtor\n",
                           "BBMgr_Skip_MLC5: dtor\n", "BBMgr_Skip_MLC3: dtor\n"};
    const u32 ids[] = {98, 138, 176, 186, 139};
    for (int k = 0; k < 5; ++k) {
        BuildInitialized(ids[k]);
        sim::DebugPrint::Clear();
        DestroyScheme();
        EXPECT_EQ(sim::DebugPrint::Text(), std::string(lines[k]) + "BadBlockMgr: dtor\n");
    }
}

// ---------------------------------------------------------------- scheme 139

class BlankPages : public MlcSkip {
protected:
    // A window over block 2 whose page 5 is all 0xFF except byte `dirty`
    // (none when it is past the page).
    std::unique_ptr<bbmtest::Window> WindowWithBlankPage(u32 dirty) {
        auto window = ImageWindow(2, 1);
        const size_t at = size_t(5) * PageBytes();
        for (u32 i = 0; i < PageBytes(); ++i) window->bytes[at + i] = i == dirty ? 0xFE : 0xFF;
        return window;
    }
    bool Programmed(bbmtest::Window& window) {
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(2, 5, mode, data, window.info);
        return data[0] != nullptr;
    }
};

TEST_F(BlankPages, OnlyAllOnesPagesAreLeftOutAndOnlyWhileProgramming) {
    struct Case {
        const char* what;
        u8 width;
        u32 operation;
        u32 dirty;  // index of the one byte that is not 0xFF; past the page = none
        bool programmed;
    };
    const u32 kNone = 0xFFFFFFFF;
    const Case cases[] = {
        {"blank, programming", 8, 3, kNone, false},
        {"blank, programming with verify", 8, 10, kNone, true},
        {"blank, verifying", 8, 5, kNone, true},
        {"first main byte", 8, 3, 0, true},
        {"last main byte", 8, 3, 2047, true},
        {"first spare byte", 8, 3, 2048, true},
        {"last spare byte", 8, 3, 2111, true},
        {"blank 16-bit page", 16, 3, kNone, false},
        {"last spare byte of a 16-bit page", 16, 3, 4223, true},
        {"blank 16-bit page, programming with verify", 16, 10, kNone, true},
    };
    // 153 keeps the same rule on scheme 190's partition layout.
    for (u32 id : {139u, 153u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + ": " + c.what);
            geometry.dataWidth = c.width;
            if (id == 153) SetPartitions({{0, 99, 90}});
            BuildInitialized(id);
            Host().SetCurrentOperation(c.operation);
            auto window = WindowWithBlankPage(c.dirty);
            EXPECT_EQ(Programmed(*window), c.programmed);
        }
    }
}

TEST_F(BlankPages, TracesTheSkippedPage) {
    BuildInitialized(139);
    Host().SetCurrentOperation(3);
    auto window = WindowWithBlankPage(0xFFFFFFFF);
    sim::DebugPrint::Clear();
    EXPECT_FALSE(Programmed(*window));
    EXPECT_TRUE(TraceHas("Page Skip on Blk = 2, Page = 5\n"));
}

}  // namespace
