// Scheme 174: the five table blocks byte for byte against the worked cases
// (8-bit, 1024 blocks, limit 20: pool 999-1023, tables on logical 999-1003),
// the 16-bit word layout, the mark-code list, the layouts it refuses and the
// sockets whose one-to-one blocks are bad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BBMgr_Motorola_NAND.h"
#include "SchemeFixture.h"
#include "stdnand.h"

namespace {

// Builds scheme 174 through the shared fixture, powers the simulated sockets up with chosen
// bad-block lists and compares table pages, translations and block flags with worked values.
// Geometry and host settings are state shared with the fixture and are set before each build,
// because the tables are laid out from them. Most table checks go through Start, which builds and
// powers up, and then Page, which fetches one socket's data. The refusal and allocation tests stop
// at Initialize and inspect the raised error, while the last test drives the whole engine and
// reads the devices themselves.
typedef std::vector<u8> Bytes;
typedef std::array<u32, MAX_SOCKETS> Four;

constexpr u32 kMotorola = 174;
// The 16-bit geometry used below, 1024 + 32 words, also comes to 2048 + 64 bytes, so these byte
// sizes serve both widths.
constexpr u32 kMain = 2048, kPage = 2112;
// These are logical numbers. Device blocks run the other way: without bad blocks logical 999 lies
// on device 1023 and logical 1003 on 1019.
constexpr u32 kNfi = 999, kBbt0 = 1000, kBbt1 = 1001, kBbm0 = 1002, kBbm1 = 1003;

// The range is not checked, so from + bytes must stay within the page.
Bytes Slice(const Bytes& page, size_t from, size_t bytes) {
    return Bytes(page.begin() + long(from), page.begin() + long(from + bytes));
}
// Copies exactly four characters and leaves out the terminating zero, so the text needs at least
// four.
Bytes Text(const char* text) { return Bytes(text, text + 4); }

// The sector code computed bit by bit: P0(7..0), P1(7..0), P1(11..8) P0(11..8).
Bytes ReferenceCode(const u8* sector, bool swap) {
    u32 p0 = 0, p1 = 0;
    // Each set bit toggles twelve parities, one for each bit of its position 8 * i + bit: in p1
    // where that bit is 1, in p0 where it is 0. With swap the two bytes of every word trade places
    // first. An all-ones sector gives 00 00 00, since each parity then covers 2048 set bits, an
    // even number.
    for (u32 i = 0; i < 512; ++i)
        for (u32 bit = 0; bit < 8; ++bit)
            if ((sector[swap ? i ^ 1 : i] >> bit) & 1)
                for (u32 k = 0; k < 12; ++k) (((8 * i + bit) >> k) & 1 ? p1 : p0) ^= 1u << k;
    return {u8(p0), u8(p1), u8((p1 >> 8) << 4 | (p0 >> 8))};
}

class MotorolaNand : public bbmtest::SchemeFixture {
protected:
    // Returns a copy, so a test can hold two pages at once whatever the next PageDataGet does with
    // its buffers. Needs a powered-up scheme, as the content depends on each socket's bad blocks.
    Bytes Page(u32 block, u32 page, int socket) {
        auto w = ImageWindow(block, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, w->info);
        // An ASSERT cannot be used in a function that returns a value, so a wrong mode is recorded
        // and the copy still goes ahead.
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        return Bytes(data[socket], data[socket] + PageBytes());
    }
    // Rebuilds the scheme on every call, so cases in a loop don't inherit tables. It expects no
    // socket failure, so tests that want one call PowerUp themselves.
    void Start(const bbmtest::BadBlocks& bad) {
        BuildInitialized(kMotorola);
        // A failure here leaves only Start; the calling test runs on.
        ASSERT_FALSE(PowerUp(bad));
        EXPECT_TRUE(NewSocketFailReports().empty());
    }
};

TEST_F(MotorolaNand, NoBadBlocks) {
    Start({});
    // Logical blocks 0 to 1003 are programmed, the last being the second BBM block.
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
    struct Table {
        u32 logical, device, pages;
        const char* marker;
    } tables[] = {{kNfi, 1023, 1, "fN0i"},
                  {kBbt0, 1022, 1, "bB0t"},
                  {kBbt1, 1021, 1, "t1Bb"},
                  {kBbm0, 1020, 2, "bB0m"},
                  {kBbm1, 1019, 2, "m1Bb"}};
    for (const Table& t : tables) {
        SCOPED_TRACE(t.marker);
        EXPECT_EQ(Translate(t.logical), (Four{t.device, t.device, t.device, t.device}));
        // Walks the whole block, because pages after the table must be blank in the spare area
        // too. A written page with an all-ones main area still differs from a blank one by its
        // zero code bytes.
        for (u32 p = 0; p < 64; ++p) {
            const Bytes page = Page(t.logical, p, 2);
            if (p >= t.pages) {
                EXPECT_EQ(page, Bytes(kPage, 0xFF)) << p;
                continue;
            }
            EXPECT_EQ(Slice(page, 0, kMain), Bytes(kMain, 0xFF));
            EXPECT_EQ(page[kMain + 0], 0xFF);
            // Only the first page of a table block has this byte cleared and carries the marker;
            // the second BBM page has neither.
            EXPECT_EQ(page[kMain + 1], p == 0 ? 0x00 : 0xFF);
            EXPECT_EQ(Slice(page, kMain + 2, 38), Bytes(38, 0xFF));
            // Four sectors with three code bytes each, all zero because the main area is all ones.
            EXPECT_EQ(Slice(page, kMain + 40, 12), Bytes(12, 0x00));
            EXPECT_EQ(Slice(page, kMain + 52, 8), Bytes(8, 0xFF));
            EXPECT_EQ(Slice(page, kMain + 60, 4), p == 0 ? Text(t.marker) : Bytes(4, 0xFF));
        }
    }
}

TEST_F(MotorolaNand, WorkedBadBlocks) {
    struct Case {
        const char* what;
        std::vector<u32> bad;
        // Two bits a block, lowest bits first, cleared for a bad one. Block 5 is byte 5 / 4 = 1,
        // bits 2-3, hence 0xF3; block 999 is byte 249, bits 6-7, hence 0x3F.
        std::vector<std::pair<u32, u8>> bbtBytes;    // main bytes of BBT page 0 other than 0xFF
        // Two bytes a block, low byte first, holding the replacement's offset from 999. Block 5
        // sits at byte 10: moved to 999 it reads 00 00, moved to 1000 it reads 01 00. A bad pool
        // block, such as 1023, gets no entry.
        std::vector<std::pair<u32, u8>> bbmBytes;    // main bytes of BBM page 0 other than 0xFF
        // For entry 01 00 the cleared bits cancel in the parities except for position 80, so p1 is
        // 0x050 and p0 is 0xFAF, which pack to AF 50 0F.
        Bytes bbmCode;                               // spare bytes 40-42 of BBM page 0
        std::vector<std::pair<u32, u32>> translate;  // logical -> device on socket 1
    } cases[] = {
        {"block 5", {5}, {{1, 0xF3}}, {{10, 0x00}, {11, 0x00}}, {0x00, 0x00, 0x00}, {{5, 999}, {6, 6}, {kNfi, 1023}}},
        {"blocks 5 and 999",
         {5, 999},
         {{1, 0xF3}, {249, 0x3F}},
         {{10, 0x01}, {11, 0x00}},
         {0xAF, 0x50, 0x0F},
         {{5, 1000}, {kBbm1, 1019}}},
        {"block 1023",
         {1023},
         {{255, 0x3F}},
         {},
         {0x00, 0x00, 0x00},
         {{kNfi, 1022}, {kBbt0, 1021}, {kBbt1, 1020}, {kBbm0, 1019}, {kBbm1, 1018}, {998, 998}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list goes to socket 1 and socket 0 stays empty, so the last check of the loop can
        // show that tables are not shared between sockets.
        Start({{}, c.bad});
        for (u32 block : {kNfi, kBbt0, kBbt1}) {
            Bytes expect(kMain, 0xFF);
            for (auto b : c.bbtBytes) expect[b.first] = b.second;
            const Bytes page = Page(block, 0, 1);
            EXPECT_EQ(Slice(page, 0, kMain), expect);
            // Sector 0 is enough: the highest changed byte, 255, lies below 512.
            EXPECT_EQ(Slice(page, kMain + 40, 3), ReferenceCode(page.data(), false));
            // Block 5 clears bit positions 10 and 11, which differ only in their lowest bit. All
            // other parities cancel, leaving p0 = 1 and p1 = 1.
            if (c.bad == std::vector<u32>{5}) {
                EXPECT_EQ(Slice(page, kMain + 40, 3), (Bytes{0x01, 0x01, 0x00}));
            }
        }
        for (u32 block : {kBbm0, kBbm1}) {
            Bytes expect(kMain, 0xFF);
            for (auto b : c.bbmBytes) expect[b.first] = b.second;
            const Bytes page = Page(block, 0, 1);
            EXPECT_EQ(Slice(page, 0, kMain), expect);
            EXPECT_EQ(Slice(page, kMain + 40, 3), c.bbmCode);
            // At two bytes an entry even 1024 blocks fit into page 0, so page 1 has nothing to
            // hold.
            EXPECT_EQ(Slice(Page(block, 1, 1), 0, kMain), Bytes(kMain, 0xFF));
        }
        for (auto t : c.translate) EXPECT_EQ(Translate(t.first)[1], t.second) << t.first;
        EXPECT_EQ(Slice(Page(kNfi, 0, 0), 0, kMain), Bytes(kMain, 0xFF)) << "socket 0 has no bad blocks";
    }
}

TEST_F(MotorolaNand, TableBlocksAreSelectedAndTheTopOnlyErased) {
    // With every flag off, a set PROGRAM flag can only come from the scheme. Block 998, just below
    // the tables, must stay unselected.
    Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, false);
    Host().SetAllBlockFlags(BLOCK_FLAG_ERASE, false);
    Start({});
    for (u32 b = kNfi; b <= kBbm1; ++b) EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 998));
    // The reverse start: PROGRAM is set everywhere, so the scheme has to clear it above the tables
    // and set ERASE there instead.
    Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
    Host().SetAllBlockFlags(BLOCK_FLAG_ERASE, false);
    Start({});
    for (u32 b : {1004u, 1023u}) {
        EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
        EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_ERASE, b)) << b;
    }
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_ERASE, 1003));
}

// A 16-bit device holds each word high byte first: the table pages are the
// 8-bit ones with the bytes of every word exchanged, and sector codes e, f
// go to spare bytes 40-45 as e1 e0 f0 e2 f2 f1.
TEST_F(MotorolaNand, SixteenBitWords) {
    // The geometry must change before Start, which builds the scheme from it.
    geometry.dataWidth = 16;
    geometry.mainWords = 1024;
    geometry.spareWords = 32;
    Start({{5, 999}});
    EXPECT_EQ(Translate(5)[0], 1000u);
    const Bytes bbt = Page(kBbt0, 0, 0), bbm = Page(kBbm0, 0, 0);
    EXPECT_EQ(Slice(bbt, 0, 2), (Bytes{0xF3, 0xFF}));
    EXPECT_EQ(Slice(bbt, 248, 2), (Bytes{0x3F, 0xFF}));
    EXPECT_EQ(Slice(bbm, 10, 2), (Bytes{0x00, 0x01}));
    // Sector 0 of the BBM page read low byte first is the 8-bit worked
    // sector: code AF 50 0F; sector 1 is all ones.
    EXPECT_EQ(Slice(bbm, kMain + 40, 6), (Bytes{0x50, 0xAF, 0x00, 0x0F, 0x00, 0x00}));
    // The reference reads each word low byte first, so it gives the codes of the matching 8-bit
    // sectors; e belongs to sector 0 and f to sector 1.
    const Bytes e = ReferenceCode(bbt.data(), true), f = ReferenceCode(bbt.data() + 512, true);
    EXPECT_EQ(Slice(bbt, kMain + 40, 6), (Bytes{e[1], e[0], f[0], e[2], f[2], f[1]}));
    // The marker keeps its character order, unlike the table words.
    EXPECT_EQ(Slice(bbt, kMain + 60, 4), Text("bB0t"));
}

TEST_F(MotorolaNand, MarkCodes) {
    struct Case {
        const char* what;
        u8 width;
        u32 mainWords, spareWords;
        std::vector<std::pair<std::string, u32>> settings;
        std::vector<std::pair<u32, u16>> codes;  // words other than 0 below the end code
    } cases[] = {
        {"8-bit default", 8, 2048, 64, {}, {{0, 3}}},
        {"8-bit, offset 7", 8, 2048, 64, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}}, {{0, 3}, {7, 3}}},
        {"8-bit, offset without valid", 8, 2048, 64, {{"Bad Block Marker Offset", 100}}, {{0, 3}}},
        {"8-bit, 512-byte pages", 8, 512, 64, {}, {{0, 3}, {5, 3}}},
        {"16-bit default", 16, 1024, 32, {}, {{0, 1}}},
        {"16-bit, offset 3, high byte",
         16,
         1024,
         32,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}, {"Bad Block Mark Masks", 2}},
         {{0, 5}, {3, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.dataWidth = c.width;
        geometry.mainWords = c.mainWords;
        geometry.spareWords = c.spareWords;
        // Settings have to be in place before the build. The offset of 100 without the valid
        // setting must be ignored, not refused.
        for (const auto& s : c.settings) Host().SetSetting(s.first, s.second);
        BuildInitialized(kMotorola);
        EXPECT_TRUE(Scheme()->HasSpecialBBmark());
        std::vector<u16> expect(64, 0);
        // The last entry of the 64 is the end code, which is why no mark can sit at index 63.
        expect[63] = 15;
        for (auto code : c.codes) expect[code.first] = code.second;
        const u16* codes = Scheme()->GetSpecialBBmark();
        EXPECT_EQ(std::vector<u16>(codes, codes + 64), expect);
        // The next case must start from the defaults, or an offset from this one would leak into
        // it.
        for (const auto& s : c.settings) Host().RemoveSetting(s.first);
    }
}

// The offset names a spare word and indexes the 64-entry list: it must lie
// before the end code and within the spare area.
TEST_F(MotorolaNand, MarkOffsetIsBounded) {
    struct Case {
        u8 width;
        u32 mainWords, spareWords, offset;
        bool refused;
    } cases[] = {
        {8, 2048, 64, 62, false}, {8, 2048, 64, 63, true},  {8, 2048, 64, 64, true},
        {8, 2048, 64, 0xFFFFFFFF, true}, {16, 1024, 32, 31, false}, {16, 1024, 32, 32, true},
    };
    // Without this setting the offset is ignored and no case would be refused.
    Host().SetSetting("Special BB Mark Valid", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        geometry.dataWidth = c.width;
        geometry.mainWords = c.mainWords;
        geometry.spareWords = c.spareWords;
        Host().SetSetting("Bad Block Marker Offset", c.offset);
        // Build alone leaves Initialize to the test, so that its error can be caught.
        Build(kMotorola);
        if (!c.refused) {
            Scheme()->Initialize();
            EXPECT_NE(Scheme()->GetSpecialBBmark()[c.offset], 0u);
            EXPECT_EQ(Scheme()->GetSpecialBBmark()[63], 15u);
            continue;
        }
        const auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "Invalid setting for \"Bad Block Marker Offset\"");
    }
}

TEST_F(MotorolaNand, RefusedLayouts) {
    // Codes start at spare byte 40, so spare areas of 16 or 32 bytes can't hold them. A 4096-byte
    // page needs 8 * 3 = 24 code bytes, 40-63, which would run over the marker at 60-63.
    struct Case {
        const char* what;
        bbmtest::Geometry geometry;
        u32 code;
        const char* message;
    } cases[] = {
        {"512 + 16-byte pages: code bytes past the spare area", {1024, 1024, 32, 20, 512, 16, 8}, 552,
         "Table page spare area cannot hold the page code"},
        {"16-bit, one sector a page", {1024, 1024, 32, 20, 256, 16, 16}, 552,
         "Table page spare area cannot hold the page code"},
        {"4096 + 64-byte pages: codes under the marker", {1024, 1024, 64, 20, 4096, 64, 8}, 552,
         "Table page spare area cannot hold the page code"},
        {"image beyond the device", {1024, 1025, 64, 20, 2048, 64, 8}, 553, "Image blks exceed device blks"},
        {"16384 blocks", {16384, 16384, 64, 20, 2048, 64, 8}, 553, "BBM table is larger than one block"},
        {"image without room for the tables", {1024, 24, 64, 20, 2048, 64, 8}, 552,
         "Image too small for the table blocks"},
        {"one-to-one blocks in the pool", {1024, 1000, 64, 20, 2048, 64, 8}, 552,
         "Image blocks reach into the replacement pool"},
        {"32-bit data", {1024, 1024, 64, 20, 2048, 64, 32}, 553, "device data width specified niether 16 nor 8!?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry = c.geometry;
        // All flags start set, so the check on the device's last block shows that a refused layout
        // left it selected.
        Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
        Build(kMotorola);
        const auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, c.message);
        EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, c.geometry.devBlocks - 1));
    }
    geometry = bbmtest::Geometry();
    // The largest short image that fits: its last 20 blocks are 979-998, just below the pool. With
    // 1000 blocks, block 999 would belong to both.
    geometry.imgBlocks = 999;
    BuildInitialized(kMotorola);
}

// An image shorter than the device puts its last 20 blocks one-to-one: a
// socket with a bad block there fails; the others go on.
TEST_F(MotorolaNand, BadOneToOneBlockFailsThatSocket) {
    geometry.imgBlocks = 100;
    BuildInitialized(kMotorola);
    ASSERT_FALSE(PowerUp({{50}, {90}}));
    // Log texts number sockets downwards from 4, so index 1 is Skt3, while the fail mask uses bit
    // 1, 0x2.
    EXPECT_EQ(EventLogLines("Bad block in one-to-one area 80-99 on Skt3"), 1);
    const auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x2);
    EXPECT_EQ(Translate(50)[0], 999u);
    // The five tables take logical 75-79, right below the one-to-one blocks, and still go to the
    // top of the device.
    EXPECT_EQ(Translate(75), (Four{1023, 1023, 1023, 1023}));
    EXPECT_EQ(Translate(90)[2], 90u);
}

TEST_F(MotorolaNand, EveryMissingBufferIsAnError) {
    std::string lastMessage;
    u32 n = 1;
    // Fails the first allocation, then the second and so on, until Initialize gets through because
    // it makes fewer than n.
    for (;; ++n) {
        Build(kMotorola);
        Host().SetMemAllocFailAt(n);
        bool raised = false;
        try {
            Scheme()->Initialize();
        } catch (const sim::HostException& e) {
            raised = true;
            EXPECT_EQ(e.code, 553u) << n;
            lastMessage = e.message;
        }
        // Switched off before the next Build, whose own allocations must succeed.
        Host().SetMemAllocFailAt(0);
        if (!raised) break;
    }
    // Proves that at least ten different allocations were failed, so the loop did not end early.
    EXPECT_GT(n, 10u);
    EXPECT_EQ(lastMessage, "Unable to allocate Special BB mark memory");
}

// Through the engine: the table blocks' pages reach each socket's own top
// blocks, built from that socket's bad blocks.
TEST_F(MotorolaNand, TheEngineWritesEachSocketsTables) {
    // Marked before the engine powers up, as its tables are built from the bad blocks of each
    // device.
    Device(1).MarkFactoryBad(5);
    Device(1).MarkFactoryBad(1023);
    Host().SetSetting("Bad block handling type", kMotorola);
    Host().SetSetting("Disable Kinetra", 1);
    CreateEngine();
    Engine().Initialize();
    Engine().PowerUp();
    // Five blocks from 999 on cover all the tables in one programming call.
    auto w = ImageWindow(kNfi, 5);
    EXPECT_EQ(Engine().Program(w->info), 0);
    // The same logical block, 1002, is read from both: device 1020 on socket 0, but 1019 on socket
    // 1, where bad block 1023 moves every table down by one.
    const Bytes socket0 = DevicePage(0, 1020, 0), socket1 = DevicePage(1, 1019, 0);
    EXPECT_EQ(Slice(socket0, 10, 2), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(Slice(socket0, kMain + 60, 4), Text("bB0m"));
    EXPECT_EQ(Slice(socket1, 10, 2), (Bytes{0x00, 0x00}));
    EXPECT_EQ(Slice(socket1, kMain + 60, 4), Text("bB0m"));
    EXPECT_EQ(Slice(DevicePage(1, 1022, 0), 0, 2), (Bytes{0xFF, 0xF3}));
    EXPECT_EQ(Slice(DevicePage(1, 1022, 0), kMain + 60, 4), Text("fN0i"));
    EXPECT_TRUE(NewSocketFailReports().empty());
    DestroyEngine();
}

}  // namespace
