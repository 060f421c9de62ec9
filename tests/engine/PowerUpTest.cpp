// Power-up on the simulated programmer: supplies, reset, the ID loop, the
// bad-block mark scan in its three styles and the hand-over to the scheme;
// the host's ID check; power-down with the mark re-check.
#include <gtest/gtest.h>

#include <vector>

#include "EngineFixture.h"
#include "LM_Phapi.h"
#include "NandDevice.h"

namespace enginetest {
namespace {

// Calls of the scheme at power-up, without Initialize's.
std::vector<std::string> PowerUpCalls(const std::vector<std::string>& calls) {
    // Copies the names from the first BB_InitialHandleBBMark on and drops what came before. If
    // that name never occurs the result is empty, so a comparison with a filled list fails instead
    // of passing by accident.
    std::vector<std::string> out;
    bool started = false;
    for (const std::string& c : calls) {
        // The flag latches: once it is true the name is no longer compared, so later calls are
        // kept whatever they are called.
        started = started || c == "BB_InitialHandleBBMark";
        if (started) out.push_back(c);
    }
    return out;
}

// Fixture for the power-up and power-down tests. In the socket masks used below, socket s is bit
// s, so 0x1 is socket 0 and 0x8 is socket 3.
class PowerUp : public EngineFixture {
protected:
    // The pointer is dereferenced without a null check, so ask for a socket that holds a device.
    sim::NandDevice& Device(int socket) { return *Sim().Device(socket); }
    // Hands out a reference to the host's list. A test that needs the number of earlier reports
    // must save size() as a value before the step it measures.
    const std::vector<sim::SocketFailReport>& Reports() { return Host().SocketFailReports(); }
};

// Covers marks on page 0 and on page 1, mark bytes that are not zero (0xF0, 0x7F), and the last
// block of the device, 1023.
TEST_F(PowerUp, FactoryBadBlocksReachTheSchemeOncePerBlockWithTheirSockets) {
    Device(0).MarkFactoryBad(3);
    Device(1).MarkFactoryBad(3, 1);  // marked on page 1 only
    Device(0).MarkFactoryBad(100, 0, 0xF0);
    Device(3).MarkFactoryBad(1023, 1, 0x7F);
    Initialize();
    Engine().PowerUp();

    // One entry per block, in ascending block order, with the sockets merged: block 3 is marked on
    // sockets 0 and 1, so 0x1 | 0x2 = 0x3; block 1023 on socket 3 gives 0x8.
    const std::vector<Reported> expected = {{0x3, 3}, {0x1, 100}, {0x8, 1023}};
    EXPECT_EQ(Scheme().reported, expected);
    EXPECT_EQ(Engine().m_PrimaryBadBlockInfo_p[3], 0x3);
    EXPECT_EQ(Engine().m_PrimaryBadBlockInfo_p[100], 0x1);
    EXPECT_EQ(Engine().m_PrimaryBadBlockInfo_p[1023], 0x8);
    // The order is part of the contract with the scheme: it is asked for blocks to mark before the
    // reports start, and ReportBadBlock appears three times because three blocks are bad.
    const std::vector<std::string> calls = {
        "BB_InitialHandleBBMark", "GetBlocksToMarkBad", "NewDevicesNotify",    "ReportBadBlock",
        "ReportBadBlock",         "ReportBadBlock",     "ReportBackBadBlock", "PostBadBlockInfo",
        "BadBlocksReadNotify",    "GetNumBlocksPreProg"};
    EXPECT_EQ(PowerUpCalls(Scheme().calls), calls);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Host().SupplyLevel(1), 330);
    EXPECT_EQ(Host().SupplyLevel(2), 800);
    EXPECT_EQ(Host().SupplyLevel(3), 300);
    EXPECT_EQ(Host().ScanPhase(), 1);
    EXPECT_EQ(Engine().m_FirstOpFlags, 0xFF);
    EXPECT_EQ(Engine().m_KTStreamPos, ~u64(0));
}


// The top bit of flags3 swaps supplies 1 and 3. Supply 2 comes last either way, and its call is
// the one with 1 as second argument.
TEST_F(PowerUp, SupplyOrder) {
    struct Case {
        u32 flags3;
        std::vector<std::string> supplies;
    };
    const Case cases[] = {
        {0, {"Supply1Set(330,0)", "Supply3Set(300,0)", "Supply2Set(800,1)"}},
        {0x80000000u, {"Supply3Set(300,0)", "Supply1Set(330,0)", "Supply2Set(800,1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags3);
        // The fixture already holds an engine when the test starts, and flags3 is given at
        // creation, so each case needs a new engine.
        DestroyEngine();
        RecreateEngine(c.flags3);
        Initialize();
        // Cleared after Initialize so that the recorded calls are those of PowerUp alone.
        Host().ClearHardwareCalls();
        Engine().PowerUp();
        std::vector<std::string> supplies;
        for (const std::string& call : Host().HardwareCalls())
            if (call.compare(0, 6, "Supply") == 0) supplies.push_back(call);
        EXPECT_EQ(supplies, c.supplies);
        // Runs after the list has been collected and compared, so the supply calls of power-down
        // do not show up in it.
        Engine().PowerDown();
    }
}

// A wrong or absent ID takes one socket out, while the others go on through the scan and reach the
// scheme.
TEST_F(PowerUp, IdentificationFailureFailsJustThatSocket) {
    struct Case {
        const char* what;
        int socket;
        std::vector<u8> id;  // empty: no device in the socket
        // This is the first byte that does not match 0xAD, 0xF1: an ID of {0xAD, 0xDA} passes the
        // first byte and misses 0xF1, while an empty socket already misses 0xAD.
        u16 expected;        // the ID byte the socket missed
        const char* line;
    };
    // The log counts sockets the other way round from the mask: socket 0 is printed as 4, socket 1
    // as 3 and socket 2 as 2, that is 4 - socket.
    const Case cases[] = {
        {"wrong maker", 0, {0xEC, 0xF1}, 0xAD, "StdNand::IDCheckLoop(): failed on socket(s): 4, "},
        {"wrong device", 1, {0xAD, 0xDA}, 0xF1, "StdNand::IDCheckLoop(): failed on socket(s): 3, "},
        {"empty socket", 2, {}, 0xAD, "StdNand::IDCheckLoop(): failed on socket(s): 2, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestroyEngine();
        Host().ResetSockets();
        // The check below wants the failure line exactly once, so lines from an earlier case must
        // be gone.
        Host().ClearEventLog();
        // Puts a device back into every socket before one is changed or removed for this case.
        for (int s = 0; s < MAX_SOCKETS; ++s) Sim().SetSocketDevice(s, true);
        if (c.id.empty()) Sim().SetSocketDevice(c.socket, false);
        else Device(c.socket).SetIdBytes(c.id);
        // A factory mark on the failing socket must not reach the scheme.
        if (!c.id.empty()) Device(c.socket).MarkFactoryBad(8);
        // 3 - socket can never be the failing socket itself (0 gives 3, 1 gives 2, 2 gives 1). Its
        // mark on block 9 proves that the scan still ran for the sockets that passed.
        Device(3 - c.socket).MarkFactoryBad(9);
        RecreateEngine();
        Initialize();
        const size_t before = Reports().size();
        Engine().PowerUp();

        ASSERT_EQ(Reports().size(), before + 1);
        const sim::SocketFailReport& r = Reports().back();
        EXPECT_EQ(r.op, AlgorithmTypes::IDCHECK);
        EXPECT_EQ(r.mask, 1u << c.socket);
        EXPECT_EQ(r.address, 0u);
        EXPECT_EQ(r.detail, c.expected);
        EXPECT_EQ(EventLogCount(c.line), 1);
        EXPECT_TRUE(EventLogHas("StdNand::IDCheckLoop: count = 256"));
        // The cast is needed because a braced list does not accept a narrowing from unsigned int
        // to u16. For failing socket 0 the entry is {0x8, 9}; block 8 of the failing socket must
        // be missing.
        const std::vector<Reported> expected = {{u16(1u << (3 - c.socket)), 9}};
        EXPECT_EQ(Scheme().reported, expected);
        // The failed socket stays out of the active mask after power-up: for socket 2 that is 0xF
        // & ~0x4 = 0xB.
        EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0xF & ~(1u << c.socket));
    }
}

// A hang at the reset is reported as a READ failure, not as IDCHECK. The mark on socket 2 shows
// that power-up carries on with the rest.
TEST_F(PowerUp, DeviceThatStaysBusyFailsItsSocketAtTheReset) {
    Device(1).SetHang(sim::NandDevice::kHangReset);
    Device(2).MarkFactoryBad(40);
    Initialize();
    Engine().PowerUp();
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(Reports()[0].mask, 0x2);
    EXPECT_EQ(Reports()[0].address, 0u);
    EXPECT_EQ(Reports()[0].detail, 0u);
    const std::vector<Reported> expected = {{0x4, 40}};
    EXPECT_EQ(Scheme().reported, expected);
}

// With every device hanging there is nothing left to scan, so power-up ends in a host exception.
// The four sockets share one report with mask 0xF, and supply 1 is still at its 330 level
// afterwards.
TEST_F(PowerUp, NoSocketLeftStopsPowerUpWithTheSuppliesOn) {
    for (int s = 0; s < MAX_SOCKETS; ++s) Device(s).SetHang(sim::NandDevice::kHangReset);
    Initialize();
    const sim::HostException e = Raised([&] { Engine().PowerUp(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Unknown error calling ResetDie");
    EXPECT_EQ(Host().SupplyLevel(1), 330);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].mask, 0xF);
}

TEST_F(PowerUp, SafetyIdCheckSwitchedOff) {
    Host().SetSetting("forcely close safety ID check", 1);
    // This ID would fail the loop on socket 2, so an empty report list means something here.
    Device(2).SetIdBytes({0x00, 0x00});
    Initialize();
    // The warning is written by Initialize, which is why it can be checked before PowerUp.
    EXPECT_TRUE(EventLogContains("safety ID check(what is designed to make sure the chip is properly working while "
                                 "detect BB) had been forcely closed, NOT recommend!"));
    Engine().PowerUp();
    // The loop's count line is absent, which shows that the loop was skipped and did not merely
    // pass.
    EXPECT_FALSE(EventLogHas("StdNand::IDCheckLoop: count = 256"));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(PowerUp, SchemeRefusals) {
    struct Case {
        const char* what;
        int reportResult;
        bool readStop;
        const char* message;
    };
    const Case cases[] = {
        {"a bad block rejected", 1, false, "Unknown error calling ReportBadBlock"},
        {"bad blocks not acceptable", 0, true, "unexpected number or position of bad blocks see eventlog"},
    };
    // The marks are set once, outside the loop: they live in the simulated devices and outlast the
    // engine, so both cases scan the same two bad blocks.
    Device(0).MarkFactoryBad(5);
    Device(0).MarkFactoryBad(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestroyEngine();
        // The config is static and shared by successive engines. Both fields are assigned in every
        // case so that the refusal of the first case does not carry over into the second.
        EngineTestScheme::config.reportBadBlockResult = c.reportResult;
        EngineTestScheme::config.badBlocksReadStop = c.readStop;
        RecreateEngine();
        Initialize();
        const sim::HostException e = Raised([&] { Engine().PowerUp(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
        // A rejected block ends the reports.
        EXPECT_EQ(Scheme().reported.size(), c.reportResult ? 1u : 2u);
    }
}

// The copy in m_NewBadInfo_p belongs to one power-up and is released by PowerDown. A second
// PowerUp that finds it still there throws instead of replacing it.
TEST_F(PowerUp, SecondPowerUpWithoutPowerDownKeepsNoSecondCopy) {
    EngineTestScheme::config.markRequest = MARK_REQUEST_TABLE_ONLY;
    Initialize();
    Engine().PowerUp();
    const sim::HostException e = Raised([&] { Engine().PowerUp(); });
    EXPECT_EQ(e.message, "Memory Leak Detected");
    Engine().PowerDown();
    Engine().PowerUp();  // the copy went at power-down
    Engine().PowerDown();
}

TEST_F(PowerUp, BlocksTheSchemeNamesJoinTheTable) {
    EngineTestScheme::config.markRequest = MARK_REQUEST_TABLE_ONLY;
    EngineTestScheme::config.blocksToMark[2] = {12, 3000};  // 3000 is no block of the device
    Device(2).MarkFactoryBad(11);
    Initialize();
    Engine().PowerUp();
    // Block 12 carries no mark on the device and is reported solely because the scheme named it
    // for socket 2 (0x4). Block 3000 is past the last block, 1023, and is dropped.
    const std::vector<Reported> expected = {{0x4, 11}, {0x4, 12}};
    EXPECT_EQ(Scheme().reported, expected);
    // An ASSERT, because the next lines index through the pointer and a null one would crash the
    // test program.
    ASSERT_NE(Engine().m_NewBadInfo_p, nullptr);
    EXPECT_EQ(Engine().m_NewBadInfo_p[11], 0x4);
    EXPECT_EQ(Engine().m_NewBadInfo_p[12], 0x0);  // the copy is the array as scanned
    // Table only: the blocks join the re-read too, so power-down finds no change.
    Engine().PowerDown();
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Engine().m_NewBadInfo_p, nullptr);
    EXPECT_EQ(Scheme().cleanUps, 1);
}

// PowerDown scans the marks again and compares them with those found at power-up. Block 7 reads
// the same both times; block 50 goes from 0x0 to 0x4, so just socket 2 fails.
TEST_F(PowerUp, PowerDownFailsTheSocketWhoseMarksChanged) {
    Device(0).MarkFactoryBad(7);
    Initialize();
    Engine().PowerUp();
    Device(2).MarkFactoryBad(50);  // a block that went bad during the job
    Host().ClearHardwareCalls();
    Engine().PowerDown();
    EXPECT_TRUE(EventLogHas("Inconsistent Bad Block Info: Block 50 was 0x0, now it's 0x4"));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(Reports()[0].mask, 0x4);
    EXPECT_EQ(Reports()[0].address, 0u);
    EXPECT_EQ(Reports()[0].detail, 0u);
    // Both bad-block tables must be zero over all 1024 blocks after power-down, so that nothing
    // from this job reaches the next one. ASSERT stops at the first wrong block instead of
    // printing up to 1024 failures.
    for (u32 b = 0; b < 1024; ++b) {
        ASSERT_EQ(Engine().m_PrimaryBadBlockInfo_p[b], 0) << b;
        ASSERT_EQ(Engine().m_SecondaryBadBlockInfo_p[b], 0) << b;
    }
    // Supplies off, last supply 3 applied.
    const std::vector<std::string>& calls = Host().HardwareCalls();
    std::vector<std::string> supplies;
    for (const std::string& call : calls)
        if (call.compare(0, 6, "Supply") == 0) supplies.push_back(call);
    // At power-up the call with 1 as second argument was that of supply 2; here it is that of
    // supply 3.
    const std::vector<std::string> off = {"Supply1Set(0,0)", "Supply2Set(0,0)", "Supply3Set(0,1)"};
    EXPECT_EQ(supplies, off);
    EXPECT_EQ(Host().DutOutputs(), 0);
}

// With the setting at 0 the new mark on block 60 goes unreported, but the scheme's clean-up must
// still run once.
TEST_F(PowerUp, PowerDownWithoutTheMarkCheck) {
    Host().SetSetting("Check BB Marker In DataFile", 0);
    Initialize();
    Engine().PowerUp();
    Device(1).MarkFactoryBad(60);
    Engine().PowerDown();
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Scheme().cleanUps, 1);
}

TEST_F(PowerUp, PowerDownAfterOnlyAReadKeepsUnwrittenMarkRequests) {
    // The scheme asks for marks to be written at the first Program; a job
    // that only reads never writes them, so the re-read cannot show them.
    EngineTestScheme::config.markRequest = MARK_REQUEST_WRITE;
    EngineTestScheme::config.blocksToMark[1] = {20};
    Initialize();
    Engine().PowerUp();
    // Set by hand in place of a real read. PowerDown has to leave it false again, as checked
    // below.
    Engine().m_bReadDone = true;
    Engine().PowerDown();
    EXPECT_TRUE(Reports().empty());
    EXPECT_FALSE(Engine().m_bReadDone);
}

// The result is 1 as long as at least one socket passes and becomes 0 when none does. Sockets that
// differ are reported in both situations.
TEST_F(PowerUp, IdCheckWithExtraIds) {
    struct Case {
        const char* what;
        std::vector<int> badSockets;  // sockets whose fourth ID byte differs
        int result;
    };
    const Case cases[] = {
        {"all pass", {}, 1},
        {"one socket differs", {1}, 1},
        {"every socket differs", {0, 1, 2, 3}, 0},
    };
    Host().SetSetting("extra ID: check extra IDs", 2);
    Host().SetSetting("extra ID: 1th ID value", 0x80);
    Host().SetSetting("extra ID: 2th ID value", 0x1D);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestroyEngine();
        Host().ResetSockets();
        // Undoes the ID bytes the previous case wrote; otherwise its sockets would still differ in
        // this one.
        for (int s = 0; s < MAX_SOCKETS; ++s) Device(s).SetIdBytes(sim::NandDevice::DefaultId());
        RecreateEngine();
        Initialize();
        Engine().PowerUp();
        // Counted after PowerUp, and the IDs are changed after it too, so the report that follows
        // can come from IDCheck alone.
        const size_t before = Reports().size();
        u16 mask = 0;
        for (int s : c.badSockets) {
            // The first three bytes match and the fourth is 0x15 where 0x1D is set, so the
            // report's detail is the expected 0x1D, not the byte that was read.
            Device(s).SetIdBytes({0xAD, 0xF1, 0x80, 0x15});
            mask |= u16(1u << s);
        }
        EXPECT_EQ(Engine().IDCheck(), c.result);
        if (c.badSockets.empty()) {
            // Leaves before Reports().back(), which must not be called on an empty list.
            EXPECT_EQ(Reports().size(), before);
            continue;
        }
        // One report covers all failing sockets: with {0, 1, 2, 3} the mask is 0x1 | 0x2 | 0x4 |
        // 0x8 = 0xF.
        ASSERT_EQ(Reports().size(), before + 1);
        const sim::SocketFailReport& r = Reports().back();
        EXPECT_EQ(r.op, AlgorithmTypes::IDCHECK);
        EXPECT_EQ(r.mask, mask);
        EXPECT_EQ(r.address, 0xED01u);
        EXPECT_EQ(r.detail, 0x1Du);
    }
}

TEST_F(PowerUp, PageCheckStyleScheme) {
    // The scheme checks page 2 of blocks 30 to 32: the low byte of the first
    // word must read 0x5A; the engine hands it each result and takes the
    // bad-block info the scheme builds from them.
    Host().SetSetting("bad block detection", 1);
    EngineTestScheme::config.style = BBMARK_PAGECHECK;
    EngineTestScheme::config.pageChecks = {{2, 0x5A}};
    EngineTestScheme::config.pageCheckBlocks = {30, 31, 32};
    EngineTestScheme::config.badBlockInfo = {{31, 0x6}};
    std::vector<u8> page(2112, 0xFF);
    page[0] = 0x5A;
    // Every socket first gets the passing value in all three blocks. Block 31 is then loaded again
    // with 0x00 on sockets 1 and 2, at row 31 x 64 + 2 = 1986.
    for (int s = 0; s < MAX_SOCKETS; ++s)
        for (u32 b : {30u, 31u, 32u}) Device(s).PageLoad(b * 64 + 2, page.data());
    page[0] = 0x00;
    Device(1).PageLoad(31 * 64 + 2, page.data());
    Device(2).PageLoad(31 * 64 + 2, page.data());
    Device(0).MarkFactoryBad(5);  // the default marks are not read in this style
    Initialize();
    Engine().PowerUp();

    // Blocks 30 and 32 pass on every socket and leave no entry; block 31 fails on sockets 1 and 2,
    // 0x2 | 0x4 = 0x6.
    const std::vector<std::pair<int, u16>> results = {{31, 0x6}};
    EXPECT_EQ(Scheme().pageCheckResults, results);
    // Block 5 has a factory mark but must not appear, since the scheme's own info is what gets
    // reported.
    const std::vector<Reported> expected = {{0x6, 31}};
    EXPECT_EQ(Scheme().reported, expected);
    EXPECT_TRUE(Reports().empty());
}

// The engine reads the page the scheme names, page 3 of block 1020 (row 65283), and passes the
// words on. The bad blocks then come from the scheme's info, not from the engine's reading of the
// page.
TEST_F(PowerUp, TableStyleScheme) {
    Host().SetSetting("bad block detection", 1);
    EngineTestScheme::config.style = BBMARK_TABLE;
    EngineTestScheme::config.tablePages = {{1020, 3}};
    EngineTestScheme::config.badBlockInfo = {{200, 0x9}};
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::vector<u8> page(2112, 0xFF);
        // The bytes differ per socket (socket 2 holds 0x12 and 0x22), so data handed over under
        // the wrong socket would be noticed.
        page[0] = u8(0x10 + s);
        page[1] = u8(0x20 + s);
        Device(s).PageLoad(1020 * 64 + 3, page.data());
    }
    Initialize();
    Engine().PowerUp();

    ASSERT_EQ(Scheme().tableWords.size(), 1u);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        // Indexed by table page, socket and word. The device's byte sits in the low half of the
        // word; the high half is masked off and not checked.
        EXPECT_EQ(Scheme().tableWords[0][s][0] & 0xFF, 0x10 + s) << s;
        EXPECT_EQ(Scheme().tableWords[0][s][1] & 0xFF, 0x20 + s) << s;
    }
    const std::vector<Reported> expected = {{0x9, 200}};
    EXPECT_EQ(Scheme().reported, expected);
}

TEST_F(PowerUp, SchemeStyleWithoutInfo) {
    // Detection 2 falls back to the engine's own scan; detection 1 fails
    // every active socket and stops power-up.
    Device(3).MarkFactoryBad(77);
    // The scheme claims the table style but is given neither table pages nor bad-block info, which
    // is the error both halves of the test rely on.
    EngineTestScheme::config.style = BBMARK_TABLE;

    Host().SetSetting("bad block detection", 2);
    Initialize();
    Engine().PowerUp();
    EXPECT_TRUE(EventLogHas("Use BBMARK_DEFAULT BB mark style As error met"));
    const std::vector<Reported> expected = {{0x8, 77}};
    EXPECT_EQ(Scheme().reported, expected);
    Engine().PowerDown();

    // The same engine is used again: the setting is changed after PowerDown, and Initialize runs
    // once more before the second PowerUp.
    Host().SetSetting("bad block detection", 1);
    Initialize();
    const sim::HostException e = Raised([&] { Engine().PowerUp(); });
    EXPECT_EQ(e.message, "Unknown error calling BadBlockMemUpdate");
    EXPECT_TRUE(EventLogHas("BB mark style As error met"));
    // Exactly one report over both runs, so the fallback run before it failed no socket.
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].op, AlgorithmTypes::BBCHECK);
    EXPECT_EQ(Reports()[0].mask, 0xF);
}

TEST_F(PowerUp, SchemeMarkCodesAtSpareColumnZero) {
    // A scheme list {0, 2, 15}: spare word 0 is not examined, word 1 marks.
    EngineTestScheme::config.specialCodes = {0, 2, 15};
    std::vector<u8> page(2112, 0xFF);
    page[2048] = 0x00;  // word 0: the default mark, ignored by this list
    Device(0).PageLoad(14 * 64, page.data());
    // Word 0 goes back to 0xFF so that the second page is marked in word 1 alone.
    page[2048] = 0xFF;
    page[2049] = 0x3C;
    Device(2).PageLoad(15 * 64 + 1, page.data());
    Initialize();
    Engine().PowerUp();
    // Block 14 on socket 0 is passed over. Block 15 is found on socket 2 although its mark is on
    // page 1 and is 0x3C, not zero.
    const std::vector<Reported> expected = {{0x4, 15}};
    EXPECT_EQ(Scheme().reported, expected);
}

// The setting asks for a special mark while no value for it is set. Initialize itself throws,
// before any power-up, and the code list offered by the scheme does not make up for the missing
// value.
TEST_F(PowerUp, SpecialFlagSettingNeedsItsValue) {
    EngineTestScheme::config.specialCodes = {2, 15};
    Host().SetSetting("Bad Block Flag Type", 1);
    Initialize();
    const sim::HostException e = Raised([&] { Engine().PowerUp(); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "Cannot find Special BB mark");
}
// Large page is what the device's option flags say, not the main-area size:
// the mark scan reads the way every other read path does.
TEST_F(PowerUp, LargePageIsTheOptionFlagsChoice) {
    struct Case {
        const char* what;
        u32 flags1;
        bool large;
    };
    // Either flag is enough on its own. The last case keeps the 2048-word pages and must still
    // come out as not large.
    const Case cases[] = {
        {"read-confirm flag 0x1", 0x1, true},
        {"read-confirm flag 0x10", 0x10, true},
        {"no read-confirm flag on 2048-word pages", 0x0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestroyEngine();
        // Changed between destroying and recreating the engine, so that the new engine is built
        // with these flags. IsLargePage answers without Initialize or PowerUp.
        Parms().m_OptFlags1 = c.flags1;
        RecreateEngine(0);
        EXPECT_EQ(Engine().IsLargePage(), c.large);
    }
}

TEST_F(PowerUp, DeviceOptionVariantsFindTheSameMarks) {
    // Each option changes how commands, addresses or resets reach the
    // devices; the scan must still find exactly the marked blocks.
    struct Case {
        const char* what;
        u32 flags1, flags2, flags3;
    };
    // Every flags1 here keeps bit 0x1, one of the large-page flags, so just the named option
    // varies. In the last case bit 23 and the value 5 at bit 20 are added: 0x800000 + 0x500000 +
    // 0x1 = 0xD00001.
    const Case cases[] = {
        {"per-socket address registers", 0x101, 0x1, 0},
        {"chip-enable pulse after addressed commands", 0x10001, 0x1, 0},
        {"reset before reads, die reset after ID reads", 0x1, 0x7, 0},
        {"0xFF on the data port before socket changes, reset before mark reads", 0x1, 0x61, 0},
        {"ID command twice, status re-issued on each poll", 0x1, 0x1, 0x2},
        {"ready bit given by the flags (bit 5)", 0x1 | (1u << 23) | (5u << 20), 0x1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestroyEngine();
        Host().ResetSockets();
        for (int s = 0; s < MAX_SOCKETS; ++s) Sim().SetSocketDevice(s, true);
        Device(0).MarkFactoryBad(3);
        Device(1).MarkFactoryBad(3, 1);
        Device(2).MarkFactoryBad(513);
        Parms().m_OptFlags1 = c.flags1;
        Parms().m_OptFlags2 = c.flags2;
        // Reports are compared with this count twice, after PowerUp and after PowerDown, so
        // earlier cases do not matter.
        const size_t before = Reports().size();
        RecreateEngine(c.flags3);
        Initialize();
        Engine().PowerUp();
        const std::vector<Reported> expected = {{0x3, 3}, {0x4, 513}};
        EXPECT_EQ(Scheme().reported, expected);
        EXPECT_EQ(Reports().size(), before);
        // Power-down reads the marks again under the same option. A read path that worked
        // differently there would show up as changed marks and a failed socket.
        Engine().PowerDown();
        EXPECT_EQ(Reports().size(), before);
    }
}

}  // namespace
}  // namespace enginetest
