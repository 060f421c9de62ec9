// The skip schemes with mark-code lists of their own: 60 (settings), 150
// (spare byte 5), 146 (EMP control blocks), and the required-good-block
// schemes 88 and 94, which build a list but leave the engine's default
// mark read in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DebugPrint.h"
#include "SchemeFixture.h"

namespace {

std::vector<u16> Codes(const u16* table) {
    std::vector<u16> codes;
    for (u32 i = 0; table && i < 200; ++i) {
        codes.push_back(table[i]);
        if (table[i] == 15) break;
    }
    return codes;
}

// A list of `length` codes, all 0 but `set` and the end code.
std::vector<u16> List(u32 length, std::vector<std::pair<u32, u16>> set) {
    std::vector<u16> codes(length, 0);
    codes.back() = 15;
    for (auto& s : set) codes[s.first] = s.second;
    return codes;
}

class MarkCodes : public bbmtest::SchemeFixture {};

// ---------------------------------------------------------------- scheme 60

TEST_F(MarkCodes, SpecialMarkListFromTheSettings) {
    struct Case {
        const char* what;
        u8 width;
        u32 offset;
        u32 masks;
        std::vector<u16> codes;
    };
    const Case cases[] = {
        {"8-bit, offset 0", 8, 0, 0, List(32, {{0, 3}, {5, 3}})},
        {"8-bit, offset 5", 8, 5, 0, List(32, {{0, 3}, {5, 3}})},
        {"8-bit, offset 12", 8, 12, 0, List(32, {{0, 3}, {5, 3}, {12, 3}})},
        // On 8-bit devices the named word counts even in words 1 to 4.
        {"8-bit, offset 2", 8, 2, 0, List(32, {{0, 3}, {2, 3}, {5, 3}})},
        {"8-bit ignores the masks", 8, 7, 2, List(32, {{0, 3}, {5, 3}, {7, 3}})},
        {"16-bit, whole words", 16, 9, 0, List(32, {{0, 1}, {5, 1}, {9, 1}})},
        {"16-bit, low bytes", 16, 9, 1, List(32, {{0, 3}, {5, 3}, {9, 3}})},
        {"16-bit, high bytes", 16, 9, 2, List(32, {{0, 5}, {5, 5}, {9, 5}})},
        {"16-bit, offset 3 is not examined", 16, 3, 0, List(32, {{0, 1}, {5, 1}})},
        {"16-bit, last word before the end code", 16, 30, 0, List(32, {{0, 1}, {5, 1}, {30, 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.dataWidth = c.width;
        Host().SetSetting("Bad Block Marker Offset", c.offset);
        Host().SetSetting("Bad Block Mark Masks", c.masks);
        BuildInitialized(60);
        EXPECT_TRUE(Scheme()->HasSpecialBBmark());
        EXPECT_EQ(Codes(Scheme()->GetSpecialBBmark()), c.codes);
    }
}

TEST_F(MarkCodes, SpecialMarkListIsKeptAcrossInitialize) {
    Host().SetSetting("Bad Block Marker Offset", 7);
    BuildInitialized(60);
    Host().SetSetting("Bad Block Marker Offset", 9);
    Host().RemoveSetting("Bad Block Marker Offset");
    Scheme()->Initialize();
    EXPECT_EQ(Codes(Scheme()->GetSpecialBBmark()), List(32, {{0, 3}, {5, 3}, {7, 3}}));
}

TEST_F(MarkCodes, SpecialMarkRefusals) {
    struct Case {
        const char* what;
        u8 width;
        bool offsetPresent;
        u32 offset, masks;
        const char* message;
    };
    const Case cases[] = {
        {"offset absent", 8, false, 0, 0, "Missing parameter: Bad Block Marker Offset"},
        // Offset 31 would overwrite the end code.
        {"offset 31", 8, true, 31, 0, "Bad Block Marker Offset 31 is out of range"},
        {"offset 31 on 16 bits", 16, true, 31, 0, "Bad Block Marker Offset 31 is out of range"},
        {"offset far out", 8, true, 0xFFFFFFFF, 0, "Bad Block Marker Offset 4294967295 is out of range"},
        {"mask kind 3 on 16 bits", 16, true, 9, 3, "Bad Block Mark Masks 3 is out of range (0 to 2)"},
        {"width 32", 32, true, 0, 0, "device data width specified niether 16 nor 8!?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.dataWidth = c.width;
        if (c.offsetPresent)
            Host().SetSetting("Bad Block Marker Offset", c.offset);
        else
            Host().RemoveSetting("Bad Block Marker Offset");
        Host().SetSetting("Bad Block Mark Masks", c.masks);
        BadBlockMgr* scheme = Build(60);
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "..\\BBMgr_Skip_BBMark");
        EXPECT_EQ(scheme->GetSpecialBBmark(), nullptr);
    }
}

TEST_F(MarkCodes, ListsFromAHostWithoutMemoryAreRefused) {
    Host().SetSetting("Bad Block Marker Offset", 0);
    for (u32 id : {60u, 150u, 146u, 88u, 94u}) {
        SCOPED_TRACE(id);
        Host().SetSetting("Required good block area: Start block", 2);
        Host().SetSetting("Required good block area: Number of blocks", 3);
        BadBlockMgr* scheme = Build(id);
        Host().SetMemAllocFailAt(1);
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        Host().SetMemAllocFailAt(0);
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "Not enough memory for the bad block mark codes");
    }
}

// ---------------------------------------------------------------- schemes 150 and 146

TEST_F(MarkCodes, MagellanAndEmpLists) {
    BuildInitialized(150);
    EXPECT_TRUE(Scheme()->HasSpecialBBmark());
    EXPECT_EQ(Codes(Scheme()->GetSpecialBBmark()), List(64, {{5, 3}}));
    for (u8 width : {8, 16}) {
        geometry.dataWidth = width;
        BuildInitialized(146);
        EXPECT_TRUE(Scheme()->HasSpecialBBmark());
        EXPECT_EQ(Codes(Scheme()->GetSpecialBBmark()), (std::vector<u16>{3, 3, 0, 0, 0, 3, 15}));
    }
}

TEST_F(MarkCodes, WidthRefusals) {
    struct Case {
        u32 id;
        u8 width;
        const char* message;
    };
    const Case cases[] = {
        {150, 16, "device data width specified niether 16 nor 8!?"},
        {150, 32, "device data width specified niether 16 nor 8!?"},
        {146, 32, "device\tdata width specified niether 16\tnor\t8!?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        geometry.dataWidth = c.width;
        BadBlockMgr* scheme = Build(c.id);
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
    }
}

TEST_F(MarkCodes, EmpControlBlocksFailTheirSocketWithDutNumbering) {
    BuildInitialized(146);
    Host().ClearEventLog();
    EXPECT_FALSE(PowerUp({{}, {}, {1, 40}, {}}));
    EXPECT_EQ(EventLogLines("\tIFBS block of DUT3\tis bad\n"), 1);
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 0x04);
    EXPECT_EQ(Host().SocketFailReports()[0].address, 0u);
    EXPECT_EQ(Host().SocketFailReports()[0].detail, 0u);
    // Block 40 only moves the map.
    EXPECT_EQ(Translate(39)[2], 41u);
    EXPECT_EQ(Translate(39)[0], 39u);
}

TEST_F(MarkCodes, EmpWithoutControlBlockFaults) {
    BuildInitialized(146);
    Host().ClearEventLog();
    EXPECT_FALSE(PowerUp({{2, 3}, {}, {}, {}}));
    EXPECT_TRUE(Host().SocketFailReports().empty());
    EXPECT_EQ(Translate(2)[0], 4u);
}

TEST_F(MarkCodes, EmpBlockZeroBadEverywhereStops) {
    BuildInitialized(146);
    // The base check fails every socket first and asks to stop.
    EXPECT_TRUE(PowerUp({{0}, {0}, {0}, {0}}));
    EXPECT_EQ(Host().SocketFailReports().size(), 4u);
}

TEST_F(MarkCodes, DestructorTraces) {
    struct Case {
        u32 id;
        const char* trace;
    };
    const Case cases[] = {
        {60, "BBMgr_Skip_BBMark: dtor\n"},       {150, "BBMgr_Magellan_Nav_Skip: dtor\n"},
        {146, "BBMgr_EMP_SDKR2A:\tdtor\n"},      {88, "BBMgr_Skip_Inventec: dtor\n"},
        {94, "BBMgr_Skip_RGB: dtor\n"},
    };
    Host().SetSetting("Bad Block Marker Offset", 0);
    Host().SetSetting("Required good block area: Start block", 2);
    Host().SetSetting("Required good block area: Number of blocks", 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        BuildInitialized(c.id);
        sim::DebugPrint::Clear();
        DestroyScheme();  // the fixture checks that the list went back to the host
        EXPECT_EQ(sim::DebugPrint::Text(), std::string(c.trace) + "BadBlockMgr: dtor\n");
    }
}

// ---------------------------------------------------------------- schemes 88 and 94

class RequiredGood : public bbmtest::SchemeFixture {
protected:
    void SetRange(u32 start, u32 count) {
        Host().SetSetting("Required good block area: Start block", start);
        Host().SetSetting("Required good block area: Number of blocks", count);
    }
};

TEST_F(RequiredGood, InventecFailsASocketWithABadBlockBelowTen) {
    BuildInitialized(88);
    EXPECT_FALSE(PowerUp({{}, {9}, {}, {}}));
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    const auto& report = Host().SocketFailReports()[0];
    EXPECT_EQ(report.op, AlgorithmTypes::READ);
    EXPECT_EQ(report.mask, 0x02);
    EXPECT_EQ(report.address, 0x9800u);
    EXPECT_EQ(report.detail, 0u);
    EXPECT_EQ(Scheme()->m_bb_listed[1], 0u);  // the block is not listed
    EXPECT_TRUE(TraceHas("BBMgr_Skip_Inventec::ReportBadBlock() ERROR:  badblk#9 found within the block#0~#9 is "
                         "not allowed\n"));
}

TEST_F(RequiredGood, RangesRefuseOrSkip) {
    struct Case {
        const char* what;
        u32 id, start, count;
        u32 bad;
        bool fails;
        u32 logical, expected;  // translation on socket index 0 when it passes
    };
    const Case cases[] = {
        {"88, block 10 is skipped", 88, 0, 0, 10, false, 10, 11},
        {"88, block 0", 88, 0, 0, 0, true, 0, 0},
        {"94, first of 100-103", 94, 100, 4, 100, true, 0, 0},
        {"94, last of 100-103", 94, 100, 4, 103, true, 0, 0},
        {"94, 104 is skipped", 94, 100, 4, 104, false, 104, 105},
        {"94, 99 is skipped", 94, 100, 4, 99, false, 99, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        SetRange(c.start, c.count);
        BuildInitialized(c.id);
        const size_t before = Host().SocketFailReports().size();
        PowerUp({{c.bad}});
        const bool failed = Host().SocketFailReports().size() > before;
        EXPECT_EQ(failed, c.fails);
        if (failed) {
            EXPECT_EQ(Host().SocketFailReports().back().address, (c.bad << 12) + 2048);
        } else {
            EXPECT_EQ(Translate(c.logical)[0], c.expected);
        }
    }
}

TEST_F(RequiredGood, NoSocketLeftIsReportedToTheEngine) {
    BuildInitialized(88);
    Scheme()->NewDevicesNotify();
    EXPECT_EQ(Scheme()->ReportBadBlock(0x0F, 3), 1);
}

TEST_F(RequiredGood, ListsAreBuiltButNotHandedToTheEngine) {
    struct Case {
        u32 id;
        u8 width;
        std::vector<u16> codes;
    };
    const Case cases[] = {
        {88, 8, List(64, {{5, 4}, {21, 4}, {37, 4}, {53, 4}})},
        {94, 8, List(64, {{5, 3}})},
        {88, 16, List(64, {{0, 1}})},
        {94, 16, List(64, {{0, 1}})},
    };
    SetRange(2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " on " + std::to_string(c.width) + " bits");
        geometry.dataWidth = c.width;
        BuildInitialized(c.id);
        EXPECT_FALSE(Scheme()->HasSpecialBBmark());
        EXPECT_EQ(Codes(Scheme()->GetSpecialBBmark()), c.codes);
    }
}

TEST_F(RequiredGood, Refusals) {
    struct Case {
        const char* what;
        u32 id;
        u32 spareWords;
        bool start, count;
        const char* message;
    };
    const Case cases[] = {
        {"88 on small pages", 88, 16, true, true, "Only Large page devices supportted by this BBM now"},
        {"94 on small pages", 94, 16, true, true, "Only Large page devices supportted by this BBM now"},
        {"94 without a start", 94, 64, false, true,
         "Missed Special Feature 'Required good block area: Start block'"},
        {"94 without a count", 94, 64, true, false,
         "Missed Special Feature 'Required good block area: Number of blocks'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.spareWords = c.spareWords;
        geometry.mainWords = c.spareWords == 64 ? 2048 : 512;
        SetRange(2, 3);
        if (!c.start) Host().RemoveSetting("Required good block area: Start block");
        if (!c.count) Host().RemoveSetting("Required good block area: Number of blocks");
        BadBlockMgr* scheme = Build(c.id);
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
    }
}

TEST_F(RequiredGood, ReportBeforeInitializeIsRefused) {
    BadBlockMgr* scheme = Build(88);
    sim::HostException e = Raised([&] { scheme->ReportBadBlock(1, 3); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.message, "not intialized");
    EXPECT_EQ(e.file, "..\\BBMgr_Skip_Inventec");
}

}  // namespace
