// Initialize: settings with their defaults and ranges, the scheme's
// construction and questions in order, the event-log lines, the FPGA
// fast-mode record.
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "HYN_H27U1G8F2BTR_K219_TSOP48.h"
#include "LM_Phapi.h"
#include "NANDAPI.h"

namespace enginetest {
namespace {

// Inside these tests the name Initialize means this class and hides the fixture's method of that
// name, which is why they call Engine().Initialize() instead.
class Initialize : public EngineFixture {};

TEST_F(Initialize, SettingsWithinAndOutsideTheirRanges) {
    struct Case {
        const char* setting;
        u32 value;
        u32 StdNand::*member;
        u32 expected;
    };
    // Rows pair a value just outside a limit with one just inside it: 1024 leaves the device's own
    // 20 in place and 1023 is taken; 64 leaves position 0 and 63 is taken.
    const Case cases[] = {
        {"BB: max allowed", 1024, &StdNand::m_BlkBadMax, 20},  // not below the device's blocks: ignored
        {"BB: max allowed", 1023, &StdNand::m_BlkBadMax, 1023},
        {"BB: mark position", 64, &StdNand::m_BadBlkmarkOffset, 0},  // beyond the 64 spare words: ignored
        {"BB: mark position", 63, &StdNand::m_BadBlkmarkOffset, 63},
        {"Error bits allowed in one page", 14, &StdNand::m_ErrBitsSetting, 14},
        {"Bad block handling type", EngineTestScheme::kId, &StdNand::m_BBHandlingType, EngineTestScheme::kId},
        {"bad block detection", 2, &StdNand::m_BBDetection, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + "=" + std::to_string(c.value));
        Host().SetSetting(c.setting, c.value);
        Engine().Initialize();
        EXPECT_EQ(Engine().*c.member, c.expected);
        Host().RemoveSetting(c.setting);
        // One row uses this very setting and has just removed it. Without it the next Initialize
        // would stop with error 553, as SchemeSettingMissing shows.
        Host().SetSetting("Bad block handling type", EngineTestScheme::kId);
        // Undo what a taken value changed, for the next row.
        Engine().m_BlkBadMax = 20;
        // The engine is kept from row to row and an ignored setting leaves a field as it was, so a
        // value left over here would pass for the next row's result.
        Engine().m_BadBlkmarkOffset = 0;
    }
}

TEST_F(Initialize, MarkMaskIsNotTakenOnAnEightBitDevice) {
    // The opposite of the constructor's 0xFF00, so a mask that was taken by mistake could not go
    // unnoticed.
    Host().SetSetting("BB: mark mask", 0x00FF);
    Engine().Initialize();
    EXPECT_EQ(Engine().m_BBMarkCompMask, 0xFF00);
}

TEST_F(Initialize, DefaultsAndTheirEventLogLines) {
    Engine().Initialize();
    StdNand& e = Engine();
    EXPECT_TRUE(e.m_bCheckBBMarkInImage);
    EXPECT_EQ(e.m_ErrBitsSetting, 0u);
    EXPECT_EQ(e.m_ErrBitsAllowedPage, 0u);
    EXPECT_FALSE(e.m_bVerifyAfterProg);
    EXPECT_EQ(e.m_VerifyStep, 1);
    EXPECT_FALSE(e.m_bSafetyIDCheckOff);
    EXPECT_FALSE(e.m_bHardwareECC);
    EXPECT_EQ(e.m_NumExtraIDs, 0);
    EXPECT_EQ(e.m_ReadyBitMask, 0x40);
    EXPECT_EQ(e.m_uSdelayBusyPoll, 0u);
    EXPECT_TRUE(e.m_bBBMgrReady);
    // No die table was passed in, so the engine describes a single die from the device's own
    // values: its ID, its CE pin and blocks 0 to 1023.
    ASSERT_NE(e.m_pDieInfo, nullptr);
    EXPECT_EQ(e.m_pDieInfo[0].m_DieID, 0xF1u);
    EXPECT_EQ(e.m_pDieInfo[0].m_pinCE, 8u);
    EXPECT_EQ(e.m_pDieInfo[0].m_FirstBlock, 0u);
    EXPECT_EQ(e.m_pDieInfo[0].m_LastBlock, 1023u);
    // Each socket has its own data register, numbered upwards from 13.
    for (int s = 0; s < MAX_SOCKETS; ++s) EXPECT_EQ(e.m_DutDataReg_p[s], Host().FPGARegAddrGet(13 + s));
    for (u32 i = 0; i < e.m_PageBytes; ++i) ASSERT_EQ(e.m_MarkPageBuf[i], 0xFF) << i;

    const std::vector<std::string> lines = {
        "Error bits allowed in one page=0",
        "Verify After Programming=0",
        "Verify Level=100",
        "While an addressed error report, The address is formatted as:",
        "BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block",
        "WARNNING: Kinetra can't fully support checking BB mark within data file",
        "Kinetra can be disabled via speical feature [Disable Kinetra]",
    };
    // Counts exactly one, so a line posted twice fails just as a missing one does.
    for (const std::string& line : lines) EXPECT_EQ(EventLogCount(line), 1) << line;
}

TEST_F(Initialize, RejectedSettingsStopWithTheirErrors) {
    struct Case {
        const char* setting;
        u32 value;
        u32 code;
        const char* message;
    };
    // 15 error bits is the first value refused; SettingsWithinAndOutsideTheirRanges shows that 14
    // is taken.
    const Case cases[] = {
        {"Verify Level", 75, 553, "Unexpected setting for Verify Level"},
        {"Verify After Programming", 2, 553, "Unexpected setting for Verify After Programming"},
        {"Error bits allowed in one page", 15, 553, "Error bits allowed in one page exceeds maximum of 16"},
        {"Fill00 to Initial BB", 1, 553, "\"Fill00 to Initial BB\" can only be used in Program Job"},
    };
    // Selects a job other than programming, which the zero-fill row needs in order to be refused.
    Host().SetJobType(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        Host().SetSetting(c.setting, c.value);
        const sim::HostException e = Raised([&] { Engine().Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.file, "..\\stdnand");
        EXPECT_EQ(e.message, c.message);
        // The same engine is tried again in the next row, so the refused value must go or it would
        // stop that Initialize as well.
        Host().RemoveSetting(c.setting);
    }
    // Switched off, the zero fill is accepted in any job.
    Host().SetSetting("Fill00 to Initial BB", 0);
    Engine().Initialize();
    EXPECT_FALSE(Engine().m_bFill00InitialBB);
}

TEST_F(Initialize, VerifyLevelsGiveTheirStep) {
    // The step is 100 divided by the level: 25 gives 4, and 100 gives 1.
    const std::pair<u32, u8> levels[] = {{10, 10}, {25, 4}, {50, 2}, {100, 1}};
    for (const auto& level : levels) {
        Host().SetSetting("Verify Level", level.first);
        Engine().Initialize();
        EXPECT_EQ(Engine().m_VerifyStep, level.second) << level.first;
        EXPECT_TRUE(EventLogHas("Verify Level=" + std::to_string(level.first)));
    }
}

TEST_F(Initialize, SchemeIsBuiltOnceAndAskedInOrder) {
    // Needed for BB_QueryStyle to appear in the lists below; without this setting the engine does
    // not ask for the style.
    Host().SetSetting("bad block detection", 1);
    Engine().Initialize();
    ASSERT_NE(EngineTestScheme::current, nullptr);
    EXPECT_EQ(Engine().m_bb_mgr_p, EngineTestScheme::current);
    // The first three calls come with building the scheme, the last three with each Initialize.
    // The whole list is compared, so an extra call or a changed order fails too.
    const std::vector<std::string> first = {"GetBadBlockMarkOffset", "Initialize",           "NewImageDataNotify",
                                            "BB_QueryStyle",         "BBMDisturbBlankCheck", "GetNumBlocksPreProg"};
    EXPECT_EQ(Scheme().calls, first);

    // A second Initialize keeps the scheme and asks only the later questions.
    Scheme().calls.clear();
    BadBlockMgr* scheme = Engine().m_bb_mgr_p;
    Engine().Initialize();
    EXPECT_EQ(Engine().m_bb_mgr_p, scheme);
    const std::vector<std::string> again = {"BB_QueryStyle", "BBMDisturbBlankCheck", "GetNumBlocksPreProg"};
    EXPECT_EQ(Scheme().calls, again);
    // Still the engine, the FPGA interface and the scheme: the second Initialize has taken no
    // further pool block.
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 3);
}

TEST_F(Initialize, MarkStyleAskedOfTheScheme) {
    struct Case {
        u32 style;
        const char* line;
    };
    const Case cases[] = {
        {BBMARK_DEFAULT, "BBM Use BBMARK_DEFAULT BB mark style"},
        {BBMARK_PAGECHECK, "BBM Use BBMARK_PAGECHECK BB mark style"},
        {BBMARK_TABLE, "BBM Use BBMARK_TABLE BB mark style"},
    };
    Host().SetSetting("bad block detection", 1);
    // Builds the scheme, which must exist before Scheme() can be used in the loop.
    Engine().Initialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Host().ClearEventLog();
        // Set on the living scheme, because the static config is read only when a scheme is built.
        Scheme().m_config.style = BBMARK_STYLE_E(c.style);
        Engine().Initialize();
        EXPECT_EQ(Engine().m_BBMarkStyle, c.style);
        // Longer than one post's 85 characters, so the log holds it in pieces and a search by
        // whole line would miss it.
        EXPECT_TRUE(EventLogContains(
            "WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!"));
        EXPECT_TRUE(EventLogHas("Please NOT put on programmed chips and blank chips together!"));
        EXPECT_TRUE(EventLogHas(c.line));
    }
    Scheme().m_config.style = BBMARK_STYLE_E(3);  // a style the engine does not know
    const sim::HostException e = Raised([&] { Engine().Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Error: Unknown BB MARK STYLE");

    // Without "bad block detection" the scheme is not asked.
    Host().RemoveSetting("bad block detection");
    Scheme().calls.clear();
    // The unknown style is still configured, so this Initialize would stop with an error if it
    // asked the scheme.
    Engine().Initialize();
    for (const std::string& call : Scheme().calls) EXPECT_NE(call, "BB_QueryStyle");
}

TEST_F(Initialize, SchemeMarkOffsetTakesItsLowByteWithinTheSpareArea) {
    struct Case {
        u32 answer;
        u32 position;  // kRefused: Initialize stops
    };
    constexpr u32 kRefused = ~0u;
    // Only the low byte is used, and it must be below 64: 0x105 gives 5, while 0x1FF gives 255 and
    // is refused.
    const Case cases[] = {
        {0x105, 5},       // the low byte counts
        {0x100, 0},       // a nonzero answer whose low byte is 0
        {63, 63},         // last spare word
        {64, kRefused},   // past the 64 spare words
        {0x1FF, kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Must be set before Initialize, since the new scheme copies config when it is built.
        EngineTestScheme::config.markOffset = c.answer;
        // A fresh engine for each answer: only the first Initialize builds the scheme.
        DestroyEngine();
        RecreateEngine();
        // No row expects 7. Finding 0 after an answer of 0x100 therefore proves that the position
        // was written, and finding 7 after a refusal proves that it was not.
        Engine().m_BadBlkmarkOffset = 7;
        if (c.position == kRefused) {
            const sim::HostException e = Raised([&] { Engine().Initialize(); });
            EXPECT_EQ(e.code, 552u);
            EXPECT_EQ(Engine().m_BadBlkmarkOffset, 7u);
        } else {
            Engine().Initialize();
            EXPECT_EQ(Engine().m_BadBlkmarkOffset, c.position);
        }
    }
}

TEST_F(Initialize, ExtraIdSettings) {
    Host().SetSetting("extra ID: check extra IDs", 3);
    Host().SetSetting("extra ID: 1th ID value", 0x80);
    Host().SetSetting("extra ID: 3th ID value", 0x1D);
    Engine().Initialize();
    EXPECT_EQ(Engine().m_NumExtraIDs, 3);
    EXPECT_EQ(Engine().m_ExtraIDs[0], 0x80);
    // A missing value keeps its slot as 0xFFFF, so the third ID stays at index 2 and does not move
    // up.
    EXPECT_EQ(Engine().m_ExtraIDs[1], 0xFFFF);  // absent
    EXPECT_EQ(Engine().m_ExtraIDs[2], 0x1D);
    EXPECT_TRUE(EventLogHas("check #3 extra IDs: _0x80_0xFFFF_0x1D"));

    // More than ten checks none.
    Host().ClearEventLog();
    // The ID values set above are still there, so it is the count alone that switches the check
    // off.
    Host().SetSetting("extra ID: check extra IDs", 11);
    Engine().Initialize();
    EXPECT_EQ(Engine().m_NumExtraIDs, 0);
    for (const std::string& line : Host().EventLog()) EXPECT_EQ(line.find("extra IDs"), std::string::npos) << line;
}

TEST_F(Initialize, OnChipEccOfASelectedBlockRulesOutTheStreamedPath) {
    Host().SetSetting("Hardware ECC", 1);
    Engine().Initialize();
    EXPECT_TRUE(Engine().m_bHardwareECC);
    EXPECT_EQ(EventLogCount("Disable KT as On-Chip ECC enabled."), 1);
    EXPECT_FALSE(EventLogHas("WARNNING: Kinetra can't fully support checking BB mark within data file"));

    // Once ruled out, it stays out and the warning does not come back.
    Host().RemoveSetting("Hardware ECC");
    Host().ClearEventLog();
    Engine().Initialize();
    // The ECC flag follows the setting back to false, but the ruling against the streamed path
    // outlives it, which is what the missing warning shows.
    EXPECT_FALSE(Engine().m_bHardwareECC);
    EXPECT_FALSE(EventLogHas("WARNNING: Kinetra can't fully support checking BB mark within data file"));
}

TEST_F(Initialize, StreamedPathRules) {
    struct Case {
        const char* setting;
        const char* line;
    };
    const Case cases[] = {
        {"Skip Free Pages", "Disable KT as Skip Free Pages enabled."},
        {"Skip Last Free Space", "Disable KT as Skip Free Pages enabled."},
        {"Disable Kinetra", "Disable KT as special feature disabled it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        DestroyEngine();
        RecreateEngine();
        // Two of the rows expect the same line, so without clearing the log the second would count
        // 2.
        Host().ClearEventLog();
        Host().SetSetting(c.setting, 1);
        Engine().Initialize();
        EXPECT_EQ(EventLogCount(c.line), 1);
        Host().RemoveSetting(c.setting);
    }
}

TEST_F(Initialize, SchemeSettingMissing) {
    Host().RemoveSetting("Bad block handling type");
    const sim::HostException e = Raised([&] { Engine().Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Missing parameter: Bad block handling type");
}

TEST_F(Initialize, FastModeRecordOfThisDevice) {
    Engine().Initialize();
    NAND_API_PARMS parms;
    // Fills the record with a pattern first, so a field that InitAPIParams leaves unwritten does
    // not pass as 0 by luck.
    std::memset(&parms, 0xA5, sizeof parms);
    Engine().InitAPIParams(&parms);
    EXPECT_EQ(parms.m_PageSize, 2112u);
    // The device's address style is 2, which takes 4 address bytes; the table below covers other
    // styles.
    EXPECT_EQ(parms.m_NumAddrBytes, 4u);
    EXPECT_EQ(parms.m_DataWidth, 8u);
    EXPECT_EQ(parms.m_WaitStates, 0u);
    EXPECT_TRUE(parms.m_TwoByteReadCmd);
    EXPECT_EQ(parms.m_uSdelayBusyPoll, 0u);

    const std::pair<u32, u32> styles[] = {{0, 3}, {1, 4}, {3, 5}, {4, 4}, {7, 5}};
    for (const auto& style : styles) {
        Engine().m_AleStyle = style.first;
        Engine().InitAPIParams(&parms);
        EXPECT_EQ(parms.m_NumAddrBytes, style.second) << style.first;
    }
    Engine().m_AleStyle = 8;
    const sim::HostException e = Raised([&] { Engine().InitAPIParams(&parms); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "m_AleStyle invalid");
}

TEST_F(Initialize, SeveralDiesNeedADieTable) {
    DestroyEngine();
    // RecreateEngine passes no die table by default. A single die can do without one, as the
    // engine then describes it itself, but with two the blocks of each die are unknown and
    // Initialize must stop.
    RecreateEngine(0x100);  // two dies, no table
    const sim::HostException e = Raised([&] { Engine().Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Error: No die info while die numbers > 1");
}

}  // namespace
}  // namespace enginetest
