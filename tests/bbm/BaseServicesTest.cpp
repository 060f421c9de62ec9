// The base services every scheme inherits: the socket lists and their checks,
// the event-log texts, the page source, the skip translation, the buffer
// copies, the settings helpers and the pool placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BBMgr_Skip.h"
#include "DebugPrint.h"
#include "LM_Phapi.h"
#include "SchemeFixture.h"

namespace {

using bbmtest::BadBlocks;

class BaseServices : public bbmtest::SchemeFixture {};

// Consecutive block numbers: Range(100, 25) gives 100 to 124, and a count of 0 gives an empty
// list.
std::vector<u32> Range(u32 first, u32 count) {
    std::vector<u32> blocks;
    for (u32 i = 0; i < count; ++i) blocks.push_back(first + i);
    return blocks;
}

// Follows one overflowing list through its three sizes: 25 blocks found, 21 written to the log, 20
// kept for translation. PowerUp still returns false, because the other three sockets can go on.
TEST_F(BaseServices, OverflowingListIsReportedAndCut) {
    BadBlockMgr* scheme = BuildInitialized(1);  // 20 bad blocks allowed
    Host().ClearEventLog();
    EXPECT_FALSE(PowerUp({Range(100, 25), {}, {}, {}}));

    // Posted before the check: 21 of 25 kept, in pieces cut after commas.
    std::string full = "Skt4 bad blocks= <25> found(only 21 listed)";
    for (u32 b = 100; b < 121; ++b) full += " " + std::to_string(b) + ",";
    // Socket 4's text comes first, up to the line of socket 3.
    std::string joined;
    std::vector<std::string> pieces;
    // Joining the pieces without a separator must give back the full text, so the cuts may neither
    // lose nor add a character.
    for (const std::string& line : Host().EventLog()) {
        if (line.rfind("Skt3", 0) == 0) break;
        pieces.push_back(line);
        joined += line;
    }
    EXPECT_EQ(joined, full);
    // With a single piece the cut checks below would check nothing.
    ASSERT_GT(pieces.size(), 1u);
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(pieces[i]);
        EXPECT_LE(pieces[i].size(), 85u);
        // The last piece is exempt, since it ends where the text ends. The heading has 43
        // characters and each number adds 5, so the first piece holds 8 numbers and 83 characters;
        // a ninth would make it 88, over the limit of 85.
        if (i + 1 < pieces.size()) {
            EXPECT_EQ(pieces[i].back(), ',');
            // Cut at the last comma that fits: the next number would not.
            size_t nextComma = pieces[i + 1].find(',');
            EXPECT_GT(pieces[i].size() + nextComma + 1, 85u);
        }
    }

    const auto& log = Host().EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "To many bad blocks on Skt4, need:22 blocks"), log.end());
    // An ASSERT, because the next line takes element 0 of the list.
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    const sim::SocketFailReport& r = Host().SocketFailReports()[0];
    EXPECT_EQ(r.op, AlgorithmTypes::READ);
    // Bit 0 is socket index 0, which the log texts call Skt4.
    EXPECT_EQ(r.mask, 0x1);
    EXPECT_EQ(r.address, 0u);
    EXPECT_EQ(scheme->m_bb_found[0], 25u);
    EXPECT_EQ(scheme->m_bb_listed[0], 20u);
    // Only the 20 blocks kept are skipped: 100..119, not 120.
    EXPECT_EQ(Translate(100)[0], 120u);
}

// Both checks run at power-up on each socket's list. The area covers its start block up to start +
// size - 1, so 10 with 5 blocks means 10 to 14: bad block 14 fails and 15 does not. Block 0 is
// checked even when no area is set.
TEST_F(BaseServices, ChecksOfBlockZeroAndTheRequiredArea) {
    struct Case {
        const char* what;
        u32 areaStart, areaSize;
        BadBlocks bad;
        u8 failedMask;
        const char* line;
    };
    const Case cases[] = {
        {"block 0 before the area", 0, 5, {{}, {}, {}, {0, 3}}, 0x8, "Block 0 is bad on Skt1"},
        {"last block of the area", 10, 5, {{14}, {}, {}, {}}, 0x1, "Bad block in Required good block area on Skt4"},
        {"first block after the area", 10, 5, {{}, {15}, {}, {}}, 0x0, nullptr},
        {"no area, block 0", 0, 0, {{}, {0}, {}, {}}, 0x2, "Block 0 is bad on Skt3"},
    };
    // In the first case the bad blocks 0 and 3 both lie in the area, but the socket fails once,
    // with the text for block 0: that check comes first and ends the matter for the socket.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // FailedMask is compared whole below, so a socket failed by the previous case must not
        // carry over.
        Host().ResetSockets();
        Host().SetSetting("Required good block area: Start block", c.areaStart);
        Host().SetSetting("Required good block area: Number of blocks", c.areaSize);
        BuildInitialized(1);
        Host().ClearEventLog();
        // Reports are counted from this point, so those of earlier cases do not matter.
        const size_t reportsBefore = Host().SocketFailReports().size();
        EXPECT_FALSE(PowerUp(c.bad));
        EXPECT_EQ(Host().FailedMask(), c.failedMask);
        const auto& log = Host().EventLog();
        if (c.line) {
            EXPECT_EQ(log.back(), c.line);
            ASSERT_EQ(Host().SocketFailReports().size(), reportsBefore + 1);
            EXPECT_EQ(Host().SocketFailReports().back().detail, 1u);
        } else {
            EXPECT_EQ(Host().SocketFailReports().size(), reportsBefore);
        }
    }
}

// A true result from PowerUp means stop. Here each socket fails on its bad block 0, which leaves
// none to work with, and each one gets its own report.
TEST_F(BaseServices, NoSocketLeftStopsPowerUp) {
    BuildInitialized(1);
    EXPECT_TRUE(PowerUp({{0}, {0}, {0}, {0}}));
    EXPECT_EQ(Host().SocketFailReports().size(), 4u);
}

TEST_F(BaseServices, InitializeErrors) {
    struct Case {
        const char* what;
        u32 start, size;
    };
    // 1020 + 5 = 1025 is one past the 1024 blocks. 0xFFFFFFFF + 2 wraps to 1 in 32 bits, so a
    // check of the plain sum would let it pass.
    const Case cases[] = {
        {"area past the device end", 1020, 5},
        {"area whose end wraps", 0xFFFFFFFF, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().SetSetting("Required good block area: Start block", c.start);
        Host().SetSetting("Required good block area: Number of blocks", c.size);
        // Construction accepts the bad area; the error comes from Initialize.
        BadBlockMgr* scheme = Build(1);
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "NeededGoodBlock area exceeds device size.");
        EXPECT_EQ(e.file, "..\\BadBlockMgr");
    }
    Host().SetSetting("Required good block area: Start block", 1019);
    Build(1)->Initialize();  // ends exactly at the device end
}

// ReportBadBlock and NewDevicesNotify both work on the socket lists, and both refuse with error 32
// on a scheme that was built but not initialized.
TEST_F(BaseServices, ListsNeedInitialize) {
    BadBlockMgr* scheme = Build(1);
    for (auto action : {0, 1}) {
        sim::HostException e = Raised([&] {
            if (action == 0)
                scheme->ReportBadBlock(1, 5);
            else
                scheme->NewDevicesNotify();
        });
        EXPECT_EQ(e.code, 32u);
        EXPECT_EQ(e.message, "not intialized");
    }
}

// Initialize does two things here: it adds the 64 spare words to the page (2048 + 64 = 2112) and
// names the setting in the log. An unknown value such as 9 is still posted, with a text of its
// own, while an absent setting posts nothing.
TEST_F(BaseServices, InitializePostsTheSpareAreaSetting) {
    struct Case {
        bool present;
        u32 value;
        const char* line;
    };
    const Case cases[] = {{true, 2, "Spare Area settings = ecc"},
                          {true, 5, "Spare Area settings = ecc imx31"},
                          {true, 9, "Spare Area settings = unkonw option"},
                          {false, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        if (c.present)
            Host().SetSetting("Spare area", c.value);
        else
            Host().RemoveSetting("Spare area");
        BadBlockMgr* scheme = Build(1);
        EXPECT_EQ(scheme->NumWordsProgPerPageGet(0, 0), 2048u);  // spare not yet programmed
        // Lines posted by Build are dropped, so the count of 1 below belongs to Initialize alone.
        Host().ClearEventLog();
        scheme->Initialize();
        EXPECT_EQ(scheme->NumWordsProgPerPageGet(0, 0), 2112u);
        EXPECT_EQ(scheme->NumWordsReadPerPageGet(0, 0), 2112u);
        if (c.line) {
            ASSERT_EQ(Host().EventLog().size(), 1u);
            EXPECT_EQ(Host().EventLog()[0], c.line);
        } else {
            EXPECT_TRUE(Host().EventLog().empty());
        }
    }
}

// The lines run from socket index 0 (Skt4) to 3 (Skt1). An inactive socket shows "disabled" in
// place of its count but still lists its blocks. Counts are padded to two places, so 2 appears as
// "< 2>".
TEST_F(BaseServices, PostBadBlockInfoShowsEachSocket) {
    Host().SetSocketPresent(1, false);  // socket 3 inactive
    BuildInitialized(1);
    Host().ClearEventLog();
    PowerUp({{7, 9}, {30}, {}, {}});
    const std::vector<std::string> expect = {
        "Skt4 bad blocks= < 2> 7, 9,",
        "Skt3 bad blocks= <disabled>  30,",
        "Skt2 bad blocks= < 0>",
        "Skt1 bad blocks= < 0>",
    };
    EXPECT_EQ(Host().EventLog(), expect);
    // One power-up makes one post, however many sockets it lists.
    EXPECT_EQ(Scheme()->m_post_count, 1u);
}

TEST_F(BaseServices, MgrLogMsgCutsAfterCommas) {
    BadBlockMgr* scheme = BuildInitialized(1);
    std::string commaAt40(86, 'x');
    commaAt40[40] = ',';
    std::string noComma(200, 'y');
    std::string commaAt84(100, 'z');
    commaAt84[10] = commaAt84[84] = ',';
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    // A line takes at most 85 characters and is cut after the last comma among them. A comma at
    // index 40 gives 41 + 45 characters. With commas at 10 and 84 the later one wins, giving 85 +
    // 15. Without a comma, 200 characters split into 85 + 85 + 30.
    const Case cases[] = {
        {"85 characters", std::string(85, 'a'), {std::string(85, 'a')}},
        {"86 with a comma at 40", commaAt40, {commaAt40.substr(0, 41), commaAt40.substr(41)}},
        {"a comma as the 85th character", commaAt84, {commaAt84.substr(0, 85), commaAt84.substr(85)}},
        {"no comma: posted whole in full pieces", noComma,
         {noComma.substr(0, 85), noComma.substr(85, 85), noComma.substr(170)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ClearEventLog();
        // The length passed counts the terminating zero, hence the + 1.
        scheme->MgrLogMsg(c.text.c_str(), int(c.text.size() + 1));
        EXPECT_EQ(Host().EventLog(), c.lines);
    }
    Host().ClearEventLog();
    scheme->MgrLogMsg("abcdef", 3);  // never past the buffer
    EXPECT_EQ(Host().EventLog(), std::vector<std::string>{"abc"});
}

TEST_F(BaseServices, SkipTranslation) {
    struct Case {
        const char* what;
        std::vector<u32> bad;
        u32 logical, start, expect;
    };
    // The result is the block with that many good ones between it and the start. With 2, 6, 7 bad,
    // block 5 moves to 6, then over 6 and 7 to 8. With 2, 3 bad, two blocks are passed and 5
    // becomes 7.
    const Case cases[] = {
        {"bad blocks 2, 6, 7", {2, 6, 7}, 5, 0, 8},
        {"none listed from the start block", {2, 6, 7}, 5, 3, 5},
        {"run before the block", {2, 3}, 5, 0, 7},
        {"no bad blocks", {}, 5, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BadBlockMgr* scheme = BuildInitialized(1);
        PowerUp({{}, c.bad, {}, {}});
        u32 physical[MAX_SOCKETS];
        scheme->BlockNumTranslate_Skip(c.logical, physical, c.start);
        EXPECT_EQ(physical[1], c.expect);
        // A socket with an empty list keeps the logical number, so one socket's bad blocks do not
        // shift another.
        EXPECT_EQ(physical[0], c.logical);
    }
}

TEST_F(BaseServices, SkipPastTheEndFailsOnlyOnActiveSockets) {
    Host().SetSocketPresent(2, false);
    BadBlockMgr* scheme = BuildInitialized(1);
    PowerUp({{}, {}, Range(1000, 5), {}});
    u32 physical[MAX_SOCKETS];
    scheme->BlockNumTranslate_Skip(1020, physical, 0);  // inactive: kept silently
    EXPECT_EQ(physical[2], 1025u);
    EXPECT_EQ(physical[0], 1020u);

    // The same five blocks on an active socket: 1020 again becomes 1025, past the last block 1023,
    // and this time it raises the error.
    PowerUp({Range(1000, 5), {}, {}, {}});
    sim::HostException e = Raised([&] { scheme->BlockNumTranslate_Skip(1020, physical, 0); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_FALSE(e.hasMessage);
}

TEST_F(BaseServices, ByteSwapsAndCopies) {
    BadBlockMgr* scheme = BuildInitialized(1);
    struct Case {
        const char* what;
        u8 width;
        u32 count;
        std::vector<u8> expect;
    };
    const Case cases[] = {
        {"width 8 copies", 8, 4, {1, 2, 3, 4}},
        {"width 16 swaps pairs", 16, 4, {2, 1, 4, 3}},
        {"width 32 reverses groups", 32, 4, {4, 3, 2, 1}},
        {"width 0 is the device's 8", 0, 4, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> source = {1, 2, 3, 4}, out(4, 0);
        scheme->BBMgr_SwapEndian(source.data(), c.count, out.data(), c.width);
        EXPECT_EQ(out, c.expect);
        // This call also shows that the one before left the source alone: had it swapped the bytes
        // there, swapping again would restore the old order and the comparison would fail.
        scheme->BBMgr_SwapEndian(source.data(), c.count, nullptr, c.width);  // in place
        EXPECT_EQ(source, c.expect);
    }
    struct Bad {
        u8* source;
        u32 count;
        u8 width;
        const char* message;
    };
    u8 bytes[4] = {};
    // The count is in bytes and must be a multiple of the width: 3 does not fill 16-bit pairs, and
    // 6 leaves 2 over in 32-bit groups. A null source and the unsupported width 24 have their own
    // messages.
    const Bad bad[] = {{nullptr, 4, 16, "wrong parameters 1\n"},
                       {bytes, 3, 16, "wrong parameters A\n"},
                       {bytes, 6, 32, "wrong parameters A\n"},
                       {bytes, 4, 24, "wrong parameters 2\n"}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.message);
        sim::HostException e = Raised([&] { scheme->BBMgr_SwapEndian(b.source, b.count, nullptr, b.width); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, b.message);
    }

    // Bus words in the host's order, as the engine's table scan stores them:
    // an 8-bit device's bytes are their low halves on any host.
    const u16 words[2] = {0xAABB, 0xCCDD};
    u8 source[4] = {}, out[4] = {};
    std::memcpy(source, words, sizeof words);
    // Here the count is in bus words, not bytes: 2 words give 2 bytes at width 8 and 4 bytes at
    // width 16. Width 32 is refused.
    scheme->BBTable_Flexmemcpy(out, source, 2, 8);
    EXPECT_EQ(out[0], 0xBB);
    EXPECT_EQ(out[1], 0xDD);
    scheme->BBTable_Flexmemcpy(out, source, 2, 16);
    EXPECT_EQ(std::memcmp(out, source, 4), 0);
    sim::HostException e = Raised([&] { scheme->BBTable_Flexmemcpy(out, source, 2, 32); });
    EXPECT_EQ(e.message, "BBTable_Flexmemcpy Error\n");
}

// Socket numbers are mirrored, so 1 becomes 4 and 4 becomes 1. A missing setting raises an error
// that carries the line and file handed in by the caller, and leaves the caller's value as it was
// (77).
TEST_F(BaseServices, SocketNumbersAndRequiredSettings) {
    EXPECT_EQ(BadBlockMgr::SocketNumChange(1), 4u);
    EXPECT_EQ(BadBlockMgr::SocketNumChange(4), 1u);
    BadBlockMgr* scheme = Build(1);
    u32 value = 77;
    sim::HostException e = Raised([&] { scheme->SFValueGetPrivate("Some setting", &value, 123, "..\\Caller"); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Missing parameter: Some setting");
    EXPECT_EQ(e.line, 123);
    EXPECT_EQ(e.file, "..\\Caller");
    EXPECT_EQ(value, 77u);
    Host().SetSetting("Some setting", 5);
    scheme->SFValueGetPrivate("Some setting", &value, 1, "x");
    EXPECT_EQ(value, 5u);
}

// Fixture with a scheme of 100 blocks and an image window that reaches one block further than the
// page source may go, so that the count and the window can be told apart as reasons for a refusal.
class PageSource : public BaseServices {
protected:
    void SetUp() override {
        geometry.maxBad = 924;  // a skip count of 1024 - 924 = 100 blocks
        BuildInitialized(1);
        ASSERT_EQ(Scheme()->NumBlocksProgGet(), 100u);
        window = ImageWindow(99, 3);  // blocks 99, 100, 101
    }
    // Fetches one page and returns its first four bytes for comparison with the pattern. The mode
    // starts as the wrong value on purpose: finding it shared proves that the call set it. In
    // shared mode all sockets point at the same data.
    std::array<u8, 4> Served(u32 block, u32 page) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, window->info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
        for (int s = 1; s < MAX_SOCKETS; ++s) EXPECT_EQ(data[s], data[0]);
        return {data[0][0], data[0][1], data[0][2], data[0][3]};
    }
    std::unique_ptr<bbmtest::Window> window;
};

// A block has 64 pages, so page 64 of block 99 is page 0 of block 100, the last one allowed. Page
// 65 is one too many. Block 101 lies inside the window, so it is the count that refuses it; block
// 98 is within the count but lies before the window.
TEST_F(PageSource, ServesPagesUpToTheCountAndTheWindow) {
    EXPECT_EQ(Served(99, 3), PagePattern(99, 3));
    EXPECT_EQ(Served(100, 0), PagePattern(100, 0));  // equal to the count
    EXPECT_EQ(Served(99, 64), PagePattern(100, 0));  // page 64: next block's page 0
    struct Case {
        const char* what;
        u32 block, page;
    };
    const Case refused[] = {
        {"block beyond both counts", 101, 0},
        {"page beyond the block", 99, 65},
        {"page before the window's start", 98, 63},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        sim::HostException e = Raised([&] { Served(c.block, c.page); });
        EXPECT_EQ(e.code, 40u);
        EXPECT_FALSE(e.hasMessage);
    }
}

// The window now ends with block 100, whose last page is 63. Taking one byte off the end refuses
// that page although it starts inside, so the check covers the page's last byte.
TEST_F(PageSource, APageMustEndInsideTheWindow) {
    window = ImageWindow(99, 2);
    EXPECT_EQ(Served(100, 63), PagePattern(100, 63));  // ends exactly at the last byte
    window->info.end_data_p -= 1;
    sim::HostException e = Raised([&] { Served(100, 63); });
    EXPECT_EQ(e.code, 40u);
}

// With 20 bad blocks allowed the device would offer 1004 blocks, so the image size sets the count
// of 100. Page 64 of block 99 was served before; now it is refused although the window still holds
// block 100, because the image ends with block 99.
TEST_F(PageSource, PagesBeyondTheImageAreRefused) {
    geometry.maxBad = 20;
    geometry.imgBlocks = 100;
    BuildInitialized(1);
    window = ImageWindow(99, 2);
    EXPECT_EQ(Served(99, 63), PagePattern(99, 63));
    EXPECT_EQ(Raised([&] { Served(99, 64); }).code, 40u);
}

// A scheme that hands out pages of its own.
class OwnPages : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    // Differs from the base source in both mode and data, so a caller that reaches this override
    // is easy to recognise.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& w) override {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = own;
    }
    u8 own[4] = {0xEE, 0xEE, 0xEE, 0xEE};
};

// PageDataGetRead must not go through the virtual PageDataGet. If it did, the 0xEE bytes of
// OwnPages would come back instead of the image pattern.
TEST_F(PageSource, ReadSideUsesTheBasePageSource) {
    BadBlockMgr::BB_SCHEME_PARAMS params = Params();
    BadBlockMgr* scheme = BadBlockMgr::ConstructScheme<OwnPages>(&params);
    scheme->Initialize();
    u8* data = nullptr;
    scheme->PageDataGetRead(100, 1, data, window->info);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ((std::array<u8, 4>{data[0], data[1], data[2], data[3]}), PagePattern(100, 1));
    // The test constructed this scheme itself, so it also has to give it back.
    scheme->DeleteObj();
}

TEST_F(BaseServices, UserDataSizeLimits) {
    struct Case {
        const char* what;
        u32 user, maximum, whole, dieAvailLo, dieAvailHi, dieDataLo, dieDataHi;
        const char* message;  // null = passes
    };
    // Without a die split the maximum bounds the user size, and an equal size passes (50 of 50).
    // With a split the whole device is checked first (300 over 200), then the die's own data: 10
    // to 130 is 120 bytes, over the 100 available. In the last case 150 passes with a maximum of
    // 100, because that maximum applies to the die.
    const Case cases[] = {
        {"no die split, fits", 50, 50, 0, 0, 0, 0, 0, nullptr},
        {"no die split, too large", 100, 50, 0, 0, 0, 0, 0,
         "User data image size exceeds maximum available size (100 bytes provided, 50 bytes max)"},
        {"beyond the whole device", 300, 1000, 200, 0, 100, 0, 50,
         "Whole user data image size exceeds whole maximum available size on the devic (300 bytes provided, 200 "
         "bytes max)"},
        {"die data beyond the die", 150, 1000, 200, 0, 100, 10, 130,
         "User data image size for the Die exceeds maximum available size on the Die (120 bytes provided, 100 "
         "bytes max)"},
        {"die beyond the scheme", 150, 80, 200, 0, 100, 0, 50,
         "User data image size exceeds maximum available size on the Die for the requirement of the "
         "BadBlockScheme (100 bytes provided, 80 bytes max)"},
        {"die split, fits", 150, 100, 200, 0, 100, 0, 50, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BadBlockMgr::BB_SCHEME_PARAMS params = Params();
        params.whole_avail_size = c.whole;
        params.die_avail_lo = c.dieAvailLo;
        params.die_avail_hi = c.dieAvailHi;
        params.die_data_lo = c.dieDataLo;
        params.die_data_hi = c.dieDataHi;
        // The limits enter through the constructor's parameters, so each case needs a scheme of
        // its own. Initialize is not needed for this check.
        BadBlockMgr* scheme = BadBlockMgr::ConstructScheme<BBMgr_Skip>(&params);
        // Job string 18 carries the user data size as decimal text.
        Host().SetJobString(18, std::to_string(c.user));
        if (c.message) {
            sim::HostException e = Raised([&] { scheme->UserDataSizeCheck(c.maximum); });
            EXPECT_EQ(e.code, 41u);
            EXPECT_EQ(e.message, c.message);
        } else {
            // On success the full user size is returned, not the die's share.
            EXPECT_EQ(scheme->UserDataSizeCheck(c.maximum), c.user);
        }
        scheme->DeleteObj();
    }
}

// A size past what 32 bits hold is too large on every host: it must not wrap
// to a small number that passes.
TEST_F(BaseServices, UserDataSizeBeyondThirtyTwoBitsIsRefused) {
    BadBlockMgr::BB_SCHEME_PARAMS params = Params();
    params.whole_avail_size = 0;
    BadBlockMgr* scheme = BadBlockMgr::ConstructScheme<BBMgr_Skip>(&params);
    // Cut to 32 bits, the first value becomes 0 and the second 50, both below the limit of 1000.
    // The third is 2 to the power of 64, which becomes 0 even in 64 bits.
    for (const char* text : {"4294967296", "4294967346", "18446744073709551616"}) {
        SCOPED_TRACE(text);
        Host().SetJobString(18, text);
        sim::HostException e = Raised([&] { scheme->UserDataSizeCheck(1000); });
        EXPECT_EQ(e.code, 41u);
        // A prefix comparison: the number printed for such a size is left open.
        EXPECT_EQ(e.message.rfind("User data image size exceeds maximum available size (", 0), 0u) << e.message;
    }
    scheme->DeleteObj();
}

TEST_F(BaseServices, BadBlockTableCopy) {
    BadBlockMgr* scheme = BuildInitialized(1);
    PowerUp({{}, {}, {3, 8}, {}});
    u32* table = nullptr;
    // Returns the number of entries, and the entry after the last one reads 0. A socket index of 4
    // and a null output pointer are stopped by asserts.
    EXPECT_EQ(scheme->GetBadBlockTable(2, &table), 2u);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 3u);
    EXPECT_EQ(table[1], 8u);
    EXPECT_EQ(table[2], 0u);
    EXPECT_EQ(Raised([&] { scheme->GetBadBlockTable(4, &table); }).message, "assert failed: nDUT < MAX_SOCKET_NUM");
    EXPECT_EQ(Raised([&] { scheme->GetBadBlockTable(0, nullptr); }).message, "assert failed: pBBTable != NULL");
}

TEST_F(BaseServices, SchemesAreBuiltOnZeroedPoolStorage) {
    // Leave the pool's next block dirty, then build a scheme there.
    void* block = LM_Phapi::AlignedBufGet(sizeof(BBMgr_Skip));
    std::memset(block, 0xAB, sizeof(BBMgr_Skip));
    LM_Phapi::AlignedBufFree(block);
    BadBlockMgr* scheme = Build(1);
    // The same address shows that the scheme sits on the block dirtied above. Without this, the
    // zero found in the next check would prove nothing.
    EXPECT_EQ(static_cast<void*>(scheme), block);
    EXPECT_EQ(scheme->m_post_count, 0u);  // a field the constructor leaves alone
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 1);
    // The global pointer stays null after construction; Initialize is what sets it.
    EXPECT_EQ(LM_Phapi::m_BBMgr_p, nullptr);
    scheme->Initialize();
    EXPECT_EQ(LM_Phapi::m_BBMgr_p, scheme);
    DestroyScheme();
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
}

// The pool has 13 buffers. With all of them held, the build fails with error 31 and the live count
// stays at 13, so the failed attempt neither takes nor frees one.
TEST_F(BaseServices, AFullPoolRaisesItsOwnError) {
    std::vector<void*> held;
    while (LM_Phapi::AlignedBufLiveCount() < 13) held.push_back(LM_Phapi::AlignedBufGet(8));
    sim::HostException e = Raised([&] { Build(1); });
    EXPECT_EQ(e.code, 31u);
    EXPECT_EQ(e.message, "too many elements allocated");
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 13);
    for (void* block : held) LM_Phapi::AlignedBufFree(block);
}

TEST_F(BaseServices, NoSchemeIsBuiltOnAFailedBlockBeforeAHostIsRegistered) {
    _STI__AddMallocInfo();  // services restarted, no host yet: pool errors are only traced
    std::vector<void*> held;
    while (LM_Phapi::AlignedBufLiveCount() < 13) held.push_back(LM_Phapi::AlignedBufGet(8));
    BadBlockMgr::BB_SCHEME_PARAMS params = Params();
    // With no host, the full pool raises no error of its own, so construction has to notice the
    // failed allocation itself and throw instead of building there.
    EXPECT_THROW(BadBlockMgr::ConstructScheme<BBMgr_Skip>(&params), std::bad_alloc);
    for (void* block : held) LM_Phapi::AlignedBufFree(block);
    // The fixture's host is registered again, so that later errors reach it.
    LM_Phapi::LMRegisterAPI(&Host());
}

TEST_F(BaseServices, DefaultAnswers) {
    BadBlockMgr* scheme = BuildInitialized(1);
    int counts[MAX_SOCKETS] = {};
    u32* lists[MAX_SOCKETS] = {};
    int pages = 0;
    // The 7s here and the 5s below are marks: if they are unchanged after the calls, the defaults
    // did not write to their output arguments.
    u32 devBlocks[MAX_SOCKETS] = {7, 7, 7, 7};
    int page = 5, block = 5;
    EXPECT_EQ(scheme->GetBlocksToMarkBad(counts, lists, nullptr, &pages), MARK_REQUEST_NONE);
    EXPECT_EQ(scheme->FillBadBlocksWithZeros(), 0);
    EXPECT_FALSE(scheme->HasSpecialBBmark());
    EXPECT_EQ(scheme->GetSpecialBBmark(), nullptr);
    EXPECT_EQ(scheme->GetPreProgBlock(0, devBlocks), -1);
    EXPECT_EQ(devBlocks[0], 7u);
    EXPECT_EQ(scheme->BB_QueryStyle(), BBMARK_DEFAULT);
    EXPECT_EQ(scheme->BB_InitialHandleBBMark(), 1);
    EXPECT_EQ(scheme->BB_MarkAnalyzePageResult(0, 0, nullptr), 0xFF00);
    EXPECT_EQ(scheme->BB_MarkQueryPage(0, 0, page, nullptr, nullptr), 0);
    EXPECT_EQ(scheme->BB_TableQueryPage(0, block, page), 0);
    EXPECT_EQ(page, 5);
    EXPECT_EQ(block, 5);
    EXPECT_EQ(scheme->ErrorBitsAllowedPerSector(0), -1);
    EXPECT_EQ(scheme->TotallyErrorBitsAllowedInBlock(0), -1);
    EXPECT_EQ(scheme->GetBadBlockMarkOffset(), 0u);
}

}  // namespace
