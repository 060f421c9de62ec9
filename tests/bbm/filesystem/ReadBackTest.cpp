// Scheme 140, the read-back window: which device blocks are read, where they
// land in the image, the blocks left out for being listed bad, the window's
// bounds and the mark list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BBMgr_ReadBack.h"
#include "SchemeFixture.h"

int BBRegister_BBMgr_ReadBack();

namespace {

constexpr u32 kId = 140;

// A case sets host settings, builds scheme 140, calls Initialize, then PowerUp with one list of
// bad device blocks per socket index. The results are read back through Translate, which gives one
// device block per socket, and through ReadOffset. Registering in the constructor puts it ahead of
// the first Build in a test body.
class ReadBack : public bbmtest::SchemeFixture {
protected:
    ReadBack() { BBRegister_BBMgr_ReadBack(); }
    // A fresh scheme: no settings of the last case, an empty event log.
    void Fresh(const std::vector<std::pair<std::string, u32>>& settings) {
        // Settings are removed by name, so a setting that a new case uses has to join this list or
        // it stays in force for the cases after it.
        for (const char* name : {"BBM RB: Read Bad Blocks", "BBM RB: Move Read Blocks", "BBM RB: Read Chip Blocks From",
                                 "BBM RB: Total Read Blocks", "BBM RB: BB Mark Style", "BBM RB: BB Mark Location"})
            Host().RemoveSetting(name);
        for (auto& s : settings) Host().SetSetting(s.first, s.second);
        // The cases expect exactly one matching log line, which holds only if the lines of the
        // previous case are gone.
        Host().ClearEventLog();
        // Initialize is left to the caller, so a test can still add settings after Fresh, as the
        // moved-window test does.
        Build(kId);
    }
    // The cast is unchecked and holds only while the scheme built last is kId.
    BBMgr_ReadBack& Rb() { return *static_cast<BBMgr_ReadBack*>(Scheme()); }

    // Where page 0 of image block `block` is read to (null: left out), as an
    // offset in the image window, or -1.
    long ReadOffset(u32 block, u32 page = 0) {
        // The window begins at the block itself, so the result doesn't depend on the block number:
        // page 0 gives 0 and page 1 gives PageBytes().
        auto w = ImageWindow(block, 1);
        u8* data = nullptr;
        Scheme()->PageDataGetRead(block, page, data, w->info);
        BadBlockMgr::DATA_MODE_E mode;
        u8* shared[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, shared, w->info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
        // Both ways of asking must agree: each socket slot holds the pointer PageDataGetRead gave,
        // and for a block left out each slot is null.
        for (u8* p : shared) EXPECT_EQ(p, data);
        // 0 is a real offset, that of page 0, so a block left out needs a value of its own.
        return data ? long(data - w->info.beg_data_p) : -1;
    }
    // The offset in a window that starts at the block.
    long PageOffset(u32, u32 page = 0) { return long(page * PageBytes()); }
};

TEST_F(ReadBack, SamePositionWindowLeavesOutBadBlocks) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, u32>> settings;
        u32 first, count;  // the window
    };
    // With start 100 the device has 1024 - 100 = 924 blocks left. A total of 0 and a total of 2000
    // both end up there, while a start of 1024 lies past the last block and falls back to the
    // whole device.
    const Case cases[] = {
        {"no settings", {}, 0, 1024},
        {"start 100 total 50", {{"BBM RB: Read Chip Blocks From", 100}, {"BBM RB: Total Read Blocks", 50}}, 100, 50},
        {"start 100 total 0", {{"BBM RB: Read Chip Blocks From", 100}, {"BBM RB: Total Read Blocks", 0}}, 100, 924},
        {"start 100 total 2000", {{"BBM RB: Read Chip Blocks From", 100}, {"BBM RB: Total Read Blocks", 2000}}, 100, 924},
        {"start 1024", {{"BBM RB: Read Chip Blocks From", 1024}}, 0, 1024},
        // Without a total the window stops at the device end.
        {"start 100 alone", {{"BBM RB: Read Chip Blocks From", 100}}, 100, 924},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh(c.settings);
        Scheme()->Initialize();
        EXPECT_FALSE(PowerUp({{}, {120, 130}}));
        // The window only limits which blocks get a buffer; the block count stays that of the
        // device.
        EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
        EXPECT_EQ(Rb().m_ReadStartBlk, c.first);
        EXPECT_EQ(Rb().m_ReadBlkCount, c.count);
        // The logged end is inclusive: start 100 with 50 blocks reads 100 to 149.
        const std::string range = "Only blocks #" + std::to_string(c.first) + "th ~ #" +
                                  std::to_string(c.first + c.count - 1) + "th of the chip will be read";
        EXPECT_EQ(EventLogLinesWith(range), 1);
        // 99/100 and 149/150 sit on either side of the edges of the 50-block window; 120 and 130
        // are the bad blocks and lie inside the window in each case.
        for (u32 b : {0u, 99u, 100u, 120u, 130u, 149u, 150u, 1023u}) {
            const bool inWindow = b >= c.first && b < c.first + c.count;
            const bool bad = b == 120 || b == 130;
            // The blocks are bad on socket index 1 only, yet the page is left out for all sockets,
            // because they share one buffer.
            EXPECT_EQ(ReadOffset(b, 1), inWindow && !bad ? PageOffset(b, 1) : -1) << "block " << b;
            const auto t = Translate(b);
            EXPECT_EQ(t[0], b);
            // A bad block translates to 0 on the socket that has it, while socket 0 above keeps
            // its own number.
            EXPECT_EQ(t[1], bad ? 0u : b);
        }
    }
}

TEST_F(ReadBack, MovedWindowReadsFromStartAndTestsTheDeviceBlock) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, u32>> settings;
        u32 count;
    };
    const Case cases[] = {
        {"total 50", {{"BBM RB: Total Read Blocks", 50}}, 50},
        {"total 950", {{"BBM RB: Total Read Blocks", 950}}, 924},
        {"total 0", {{"BBM RB: Total Read Blocks", 0}}, 924},
        // Without a total the translation stays on the device.
        {"no total", {}, 924},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh(c.settings);
        // Set after Fresh, which removes both settings, and before Initialize.
        Host().SetSetting("BBM RB: Move Read Blocks", 1);
        Host().SetSetting("BBM RB: Read Chip Blocks From", 100);
        Scheme()->Initialize();
        // Device block 120 is bad on socket index 1; logical 120 is not.
        EXPECT_FALSE(PowerUp({{}, {120}}));
        EXPECT_EQ(Scheme()->NumBlocksProgGet(), c.count);
        EXPECT_EQ(Scheme()->NumBlocksReadGet(), c.count);
        EXPECT_EQ(Translate(0)[0], 100u);
        // The last logical block lands on the last device block of the window: 49 on 149 for a
        // count of 50, 923 on 1023 for a count of 924.
        EXPECT_EQ(Translate(c.count - 1)[0], 100 + c.count - 1);
        EXPECT_LT(Translate(c.count - 1)[0], 1024u);
        EXPECT_EQ(ReadOffset(0), PageOffset(0));
        // Logical 20 is device block 100 + 20 = 120, so the bad list is compared with the
        // translated number and not the logical one.
        EXPECT_EQ(ReadOffset(20), -1) << "device block 120 is bad";
        EXPECT_EQ(Translate(20)[1], 0u);
        EXPECT_EQ(Translate(20)[0], 120u);
        // With a count of 50, logical 120 is outside the window and would give -1 for that reason
        // alone.
        if (c.count > 120) {
            EXPECT_EQ(ReadOffset(120), PageOffset(120)) << "logical 120 reads the good device block 220";
            EXPECT_EQ(Translate(120)[1], 220u);
        }
        // The first logical block past the window gets no buffer.
        EXPECT_EQ(ReadOffset(c.count), -1);
        EXPECT_EQ(EventLogLinesWith("blocks of the chip will located from 0th ~ #" + std::to_string(c.count - 1)), 1);
    }
}

TEST_F(ReadBack, ReadBadBlocksKeepsEveryPage) {
    Build(kId);
    Host().SetSetting("BBM RB: Read Bad Blocks", 1);
    Scheme()->Initialize();
    // Block 5 is bad on both sockets, and still it keeps its buffer and its own number below.
    EXPECT_FALSE(PowerUp({{0, 5}, {5}}));
    EXPECT_EQ(ReadOffset(5), PageOffset(5));
    EXPECT_EQ(Translate(5)[1], 5u);
    EXPECT_EQ(EventLogLinesWith("As enabled to read the bad block"), 1);
    EXPECT_TRUE(NewSocketFailReports().empty());
}

TEST_F(ReadBack, MarkListAndItsSettings) {
    Build(kId);
    Host().SetSetting("BBM RB: BB Mark Style", 2);
    Host().SetSetting("BBM RB: BB Mark Location", 3);
    Scheme()->Initialize();
    ASSERT_TRUE(Scheme()->HasSpecialBBmark());
    const u16* list = Scheme()->GetSpecialBBmark();
    std::vector<u16> expect = {0, 0, 0, 2};
    // The location is the index and the style the value, so entry 3 holds 2; entries 4 to 64 are
    // filled with 15.
    expect.resize(65, 15);
    // The list comes as a bare pointer without a length, so the scheme has to provide at least 65
    // entries for this copy.
    EXPECT_EQ(std::vector<u16>(list, list + 65), expect);
    EXPECT_EQ(EventLogLines("BB mark located at #3th of spare area, style is 0x2\n"), 1);

    struct Case {
        u32 style;
        bool hasLocation;
        u32 location;
        const char* message;  // null: accepted
    };
    // Location 64 is refused with style 1 but accepted with style 0, since no mark is in use then
    // and the location doesn't matter.
    const Case cases[] = {
        {1, true, 64, "'BBM RB: BB Mark Location' has bad value"},
        {1, false, 0, "'BBM RB: BB Mark Location' missed"},
        {0, true, 64, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // Also drops location 3 from above; otherwise the case with a missing location would find
        // one.
        Fresh({{"BBM RB: BB Mark Style", c.style}});
        if (c.hasLocation) Host().SetSetting("BBM RB: BB Mark Location", c.location);
        if (!c.message) {
            Scheme()->Initialize();
            EXPECT_FALSE(Scheme()->HasSpecialBBmark());
            continue;
        }
        const auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "..\\BBMgr_ReadBack");
    }
}

TEST_F(ReadBack, PagePastTheWindowIsAnError) {
    BuildInitialized(kId);
    // The window holds blocks 0 and 1, so block 2 is the first one past it.
    auto w = ImageWindow(0, 2);
    u8* data = nullptr;
    const auto e = Raised([&] { Scheme()->PageDataGetRead(2, 0, data, w->info); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_FALSE(e.hasMessage);
}

}  // namespace
