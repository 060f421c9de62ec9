// The "dBBM5.00" reserved-block schemes: FlashFX Pro 3.3 (206), its BCM5892
// form (208) and the Tera form (263). The map byte for byte against the
// worked example (its CRC-32 computed independently), header and
// replacement placement, the sockets the layout cannot serve and the spare
// areas of the header page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BBMgr_Datalight_v33.h"
#include "BBMgr_Datalight_v33_BCM5892.h"
#include "ByteOrder.h"
#include "SchemeFixture.h"

namespace {

// Checks three related reserved-block schemes by building them on a simulated host, powering up
// with bad blocks per socket, and reading back translations and the map page. The reserved area is
// the bad-block limit plus two blocks at the device's top; header blocks are chosen from its upper
// end and replacements go downwards below them. Settings, geometry and job type must be set before
// initialization, and block flags changed by the host before power-up. Expected spare codes come
// from an independent bitwise calculation here.
typedef std::vector<u8> Bytes;

constexpr u32 kV33 = 206, kBcm = 208, kTera = 263;

// The worked map header (offsets 0..43) without bad blocks, serial 0x12345678.
const Bytes kWorkedMapHead = {0x64, 0x42, 0x42, 0x4D, 0x35, 0x2E, 0x30, 0x30, 0x78, 0x56, 0x34,
                              0x12, 0x0C, 0x00, 0x00, 0x00, 0x40, 0x00, 0x0B, 0x00, 0x1A, 0x00,
                              0x00, 0x00, 0xE6, 0x03, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x00, 0x01,
                              0x00, 0x00, 0x00, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Line-and-column parities of 512 bytes, bit by bit: bit n = parity of the
// bits whose address (8 x byte + bit) has bit n set, bit 12 + n of those
// with it clear; then inverted, as the header spare stores them.
u32 InvertedSectorCode(const u8* data) {
    // p1 and p0 gather the twelve parities for address bits set and clear; 12 suffice because 512
    // * 8 = 2^12 bit addresses. A sector of 0xFF bytes has 2048 set bits in each group, an even
    // number, so the parities are 0 and the inverted code is FF FF FF.
    u32 p1 = 0, p0 = 0;
    for (u32 a = 0; a < 4096; ++a)
        if (data[a / 8] >> (a % 8) & 1)
            for (u32 n = 0; n < 12; ++n) (a >> n & 1 ? p1 : p0) ^= 1u << n;
    // The inversion also sets the top eight bits, so callers use only the low 24.
    return ~(p1 | p0 << 12);
}

Bytes Code3(const u8* data) {
    const u32 v = InvertedSectorCode(data);
    return {u8(v), u8(v >> 8), u8(v >> 16)};
}

Bytes Slice(const Bytes& page, size_t from, size_t bytes) {
    return Bytes(page.begin() + long(from), page.begin() + long(from + bytes));
}

class Datalight33 : public bbmtest::SchemeFixture {
protected:
    // The cast is unchecked: use it only after a scheme of this family has been built. The tests
    // rely on it for 206 and for 263.
    BBMgrDatalight_v33& Ffx() { return *static_cast<BBMgrDatalight_v33*>(Scheme()); }

    // Copies the page for each socket before the window goes away. It reads the pointers in shared
    // mode too, so it needs the scheme to set one for each socket there as well.
    std::vector<Bytes> Pages(u32 block, u32 page, BadBlockMgr::DATA_MODE_E* modeOut = nullptr) {
        auto w = ImageWindow(block, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, w->info);
        if (modeOut) *modeOut = mode;
        std::vector<Bytes> out;
        for (int s = 0; s < MAX_SOCKETS; ++s) out.push_back(Bytes(data[s], data[s] + PageBytes()));
        return out;
    }
    // The image page the window hands (the pattern, the rest as the window has it).
    Bytes ImagePageOf(u32 block, u32 page) {
        // Depends on ImageWindow giving the same bytes for the same block each time; only then can
        // the result be compared with a page from another window.
        auto w = ImageWindow(block, 1);
        const u8* at = w->info.beg_data_p + size_t(page) * PageBytes();
        return Bytes(at, at + PageBytes());
    }
    Bytes MapPage(u32 block, int socket = 0) { return Pages(block, 0)[size_t(socket)]; }
    // Entry i describes device block 1023 - i. It holds the block's own number when the block is
    // bad, the replaced block's number when it serves as replacement, the own number with
    // 0x10000000 added for a header block, and 0xFFFFFFFF when free.
    u32 Entry(const Bytes& page, u32 i) { return ByteOrder::GetLe32(page.data() + 48 + 4 * i); }
};

TEST_F(Datalight33, WorkedMapWithItsCrc) {
    Host().SetSetting("Serial Number", 0x12345678);
    BuildInitialized(kV33);
    ASSERT_FALSE(PowerUp({}));
    // 24 + 2 = 26 blocks, 998..1023; the map is 48 header bytes and 26 entries of four: 48 + 104 =
    // 152.
    EXPECT_EQ(Ffx().m_ReservedAreaBlocks, 26u);
    EXPECT_EQ(Ffx().m_MapBytes, 152u);
    BadBlockMgr::DATA_MODE_E mode;
    const auto pages = Pages(1022, 0, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (const Bytes& page : pages) {
        // The checksum's own field counts as zero while it is computed, so a change in the map
        // must be made before the checksum is stored.
        EXPECT_EQ(Slice(page, 0, 44), kWorkedMapHead);
        // zlib's crc32 of the map with bytes 44..47 zero.
        EXPECT_EQ(ByteOrder::GetLe32(page.data() + 44), 0xA995B144u);
        EXPECT_EQ(Slice(page, 48, 8), (Bytes{0xFF, 0x03, 0x00, 0x10, 0xFE, 0x03, 0x00, 0x10}));
        // Covers the 24 free entries as well as the unused rest of the main area.
        EXPECT_EQ(Slice(page, 56, 2048 - 56), Bytes(2048 - 56, 0xFF));
        // The spare area stays the image's.
        EXPECT_EQ(Slice(page, 2048, 64), Slice(ImagePageOf(1022, 0), 2048, 64));
    }
    EXPECT_EQ(Translate(1022), (std::array<u32, MAX_SOCKETS>{1022, 1022, 1022, 1022}));
    // Page 1 of the header block is the image's again.
    Pages(1022, 1, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    // Of the blocks from 1000 on, only the logical header block is programmed, so image data
    // cannot land on a replacement or on the second header block.
    for (u32 b = 1000; b < 1024; ++b) EXPECT_EQ(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b), b == 1022) << b;
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 999));
}

TEST_F(Datalight33, HeaderBlocksAndReplacements) {
    struct Case {
        const char* what;
        std::vector<u32> bad;
        u32 header, next;
        std::vector<std::pair<u32, u32>> translated;  // logical, device
        std::vector<std::pair<u32, u32>> entries;     // map entry, value
    } cases[] = {
        {"5, 1010 and 1023", {5, 1010, 1023}, 1021, 1022, {{5, 1020}, {1010, 1010}, {1021, 1021}},
         {{0, 1023}, {1, 0x100003FE}, {2, 0x100003FD}, {3, 5}, {13, 1010}}},
        {"1021 and 1022, then 300 and 301", {300, 301, 1021, 1022}, 1020, 1023, {{300, 1019}, {301, 1018}, {1022, 1020}},
         {{0, 0x100003FF}, {1, 1022}, {2, 1021}, {3, 0x100003FC}, {4, 300}, {5, 301}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildInitialized(kV33);
        ASSERT_FALSE(PowerUp({c.bad}));
        // The highest good block becomes the "next" header and the second highest the header
        // itself. With 1023 bad these are 1022 and 1021; with 1021 and 1022 bad they are 1023 and
        // 1020.
        EXPECT_EQ(Ffx().m_HeaderPhyBlock[0], c.header);
        EXPECT_EQ(Ffx().m_HeaderPhyBlockNext[0], c.next);
        // Bad block 5 moves to 1020, the first good block below the headers, while bad reserved
        // block 1010 is not replaced and just keeps its number. The search passes over bad blocks,
        // as each is entered in the map under its own number.
        for (const auto& t : c.translated) EXPECT_EQ(Translate(t.first)[0], t.second) << t.first;
        const Bytes page = MapPage(1022);
        EXPECT_EQ(ByteOrder::GetLe32(page.data() + 36), c.next);
        for (const auto& e : c.entries) EXPECT_EQ(Entry(page, e.first), e.second) << e.first;
        EXPECT_TRUE(NewSocketFailReports().empty());
    }
}

TEST_F(Datalight33, ShortImageNamesItsHeaderBlock) {
    // The header's image block is the second from the image's end: 1000 - 2 = 998. It still goes
    // to device block 1022, which is why the log asks for that block to be empty in the data file.
    geometry.imgBlocks = 1000;
    BuildInitialized(kV33);
    EXPECT_EQ(EventLogLines("WARNNING!!!!Only #1000 blocks had been supported by the algo while this chips has #1024 "
                            "blocks, Please note the block#998th within your data file have to be empty, otherwise "
                            "this BBM CANNOT work properly!\n"),
              1);
    ASSERT_FALSE(PowerUp({}));
    EXPECT_EQ(Translate(998)[0], 1022u);
}

// Replacements never reach the two lowest reserved blocks while the job
// programs them under their own numbers (998 and 999): with 23 bad user blocks
// the 23rd has no block left; only that socket fails and the job goes on.
TEST_F(Datalight33, ReplacementsStayOffImageBlocksAndFailOnlyThatSocket) {
    Host().SetSetting("BB: max allowed", 24);
    std::vector<u32> users;
    // The headers take 1023 and 1022, leaving 1021 down to 1000 for replacements: 22 blocks for
    // the 23 bad ones 100..122.
    for (u32 b = 100; b < 123; ++b) users.push_back(b);
    BuildInitialized(kV33);
    ASSERT_FALSE(PowerUp({users, {7}}));
    const auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x1);
    EXPECT_EQ(EventLogLines("No good reserved block left for block 122 at dut0"), 1);
    EXPECT_EQ(Translate(7)[1], 1021u);
    // A failed socket loses its header block too, not only the block without a replacement, so no
    // map is placed that would lack an entry.
    EXPECT_EQ(Translate(1022)[0], kNoBlock);
    EXPECT_EQ(Translate(122)[0], kNoBlock);
    for (u32 b = 100; b < 122; ++b) EXPECT_GE(Translate(b)[0], 1000u) << b;
}

// The two lowest reserved blocks take replacements when the job does not
// program them: nothing is lost there.
TEST_F(Datalight33, ReplacementsTakeTheLowestReservedBlocksTheHostLeftOut) {
    struct Case {
        const char* what;
        std::vector<u32> leftOut;  // blocks the host does not select
        u32 users;                 // bad user blocks from 100
        std::vector<std::pair<u32, u32>> translated;
        const char* failLine;  // null: served
    } cases[] = {
        {"998 and 999 left out, 24 bad", {998, 999}, 24, {{122, 999}, {123, 998}}, nullptr},
        {"999 left out, 23 bad", {999}, 23, {{122, 999}}, nullptr},
        {"999 left out, 24 bad", {999}, 24, {}, "No good reserved block left for block 123 at dut0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().SetSetting("BB: max allowed", 24);
        std::vector<u32> users;
        for (u32 b = 100; b < 100 + c.users; ++b) users.push_back(b);
        BuildInitialized(kV33);
        // Initialization selects blocks itself, so the host's choice must come after it and before
        // power-up, where replacements are placed. Both flags are written in each case because the
        // loop reuses the host.
        for (u32 b : {998u, 999u}) {
            const bool out = std::find(c.leftOut.begin(), c.leftOut.end(), b) != c.leftOut.end();
            Host().SetBlockFlag(BLOCK_FLAG_PROGRAM, b, out ? 0 : 1);
        }
        Host().ClearEventLog();
        // The log and sockets start afresh, so the counts below belong to this case alone.
        Host().ResetSockets();
        ASSERT_FALSE(PowerUp({users}));
        EXPECT_EQ(NewSocketFailReports().size(), c.failLine ? 1u : 0u);
        if (c.failLine) {
            EXPECT_EQ(EventLogLines(c.failLine), 1);
        }
        for (const auto& t : c.translated) EXPECT_EQ(Translate(t.first)[0], t.second) << t.first;
    }
}

TEST_F(Datalight33, NoGoodHeaderBlockFailsThatSocketOnly) {
    std::vector<u32> top;
    // With a limit of 20 the reserved area is 1002..1023. Its two good blocks, 1002 and 1003, are
    // not taken as headers, so the socket fails although it has good blocks left.
    for (u32 b = 1004; b < 1024; ++b) top.push_back(b);  // the 20 top blocks
    Host().SetSetting("BB: max allowed", 20);
    BuildInitialized(kV33);
    ASSERT_FALSE(PowerUp({{}, top}));
    EXPECT_EQ(EventLogLines("FAILED to found m_HeaderPhyBlockNext at dut1"), 1);
    const auto fails = NewSocketFailReports();
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].mask, 0x2);
    EXPECT_EQ(Translate(1022)[0], 1022u);
    EXPECT_EQ(Translate(1022)[1], kNoBlock);
}

TEST_F(Datalight33, SettingsAndLayoutsRefusedBeforeAnyBlockFlag) {
    struct Case {
        const char* what;
        u32 badMax, devBlocks, imgBlocks;
        u32 code;
    } cases[] = {
        {"no user area", 1023, 1024, 1024, 553},
        {"image beyond the device", 24, 1024, 1025, 553},
        {"no header image block", 24, 1024, 1, 552},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.devBlocks = c.devBlocks;
        geometry.imgBlocks = c.imgBlocks;
        Host().SetSetting("BB: max allowed", c.badMax);
        // All flags are switched on first, since otherwise a scheme that cleared them before
        // refusing would go unnoticed.
        Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
        Build(kV33);
        // 1023 is below the device's block count and therefore taken, but 1023 + 2 reserved blocks
        // leave nothing for the user. With one image block, the header's place two from the end
        // does not exist.
        EXPECT_EQ(Raised([&] { Scheme()->Initialize(); }).code, c.code);
        for (u32 b = 0; b < 1024; ++b) ASSERT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
    }
}

// A limit of the device's block count or more is not taken: the default
// reserved area stays (24 + 2 blocks, 20 + 2 for Tera) and the job goes on.
TEST_F(Datalight33, LimitOfTheDeviceSizeOrMoreKeepsTheDefault) {
    const struct {
        u32 scheme, header, reserved;
    } schemes[] = {{kV33, 1022, 26}, {kTera, 1023, 22}};
    for (const auto& c : schemes)
        for (u32 badMax : {1024u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(std::to_string(c.scheme) + " " + std::to_string(badMax));
            Host().SetSetting("BB: max allowed", badMax);
            Host().SetSetting("ECC store from", 32);
            BuildInitialized(c.scheme);
            EXPECT_EQ(Ffx().m_ReservedAreaBlocks, c.reserved);
            ASSERT_FALSE(PowerUp({}));
            // Byte 20 is the low byte of the reserved block count in the map, so the default
            // reaches the written map and not just the member.
            EXPECT_EQ(MapPage(c.header)[20], c.reserved);
        }
}

TEST_F(Datalight33, SixteenBitDevicesExchangeTheMapBytePairs) {
    // 1024 + 32 words of two bytes keep the page at 2048 + 64 bytes, so only the byte order
    // changes.
    geometry.mainWords = 1024;
    geometry.spareWords = 32;
    geometry.dataWidth = 16;
    BuildInitialized(kV33);
    ASSERT_FALSE(PowerUp({}));
    const Bytes page = MapPage(1022);
    // "dB" becomes "Bd" and so on. Entry and GetLe32 assume the unexchanged order and cannot be
    // used on this page.
    EXPECT_EQ(Slice(page, 0, 8), (Bytes{0x42, 0x64, 0x4D, 0x42, 0x2E, 0x35, 0x30, 0x30}));
    EXPECT_EQ(Slice(page, 48, 4), (Bytes{0x03, 0xFF, 0x10, 0x00}));
}

TEST_F(Datalight33, Bcm5892HeaderSpareOnLargeAndSmallPages) {
    struct Case {
        const char* what;
        u32 mainWords, spareWords;
        u32 statusAt, signatureAt, codesAt, tagBytes;
    } cases[] = {
        {"2048 + 64", 2048, 64, 1, 2, 32, 32},
        {"512 + 16", 512, 16, 4, 0, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.mainWords = c.mainWords;
        geometry.spareWords = c.spareWords;
        BuildInitialized(kBcm);
        ASSERT_FALSE(PowerUp({}));
        const u32 main = c.mainWords, sectors = main / 512;
        // Starting from the image's page proves that spare bytes outside the listed fields are
        // left alone. The main area is taken from the page itself, as the map's contents are
        // tested separately.
        Bytes expect = ImagePageOf(1022, 0);
        const Bytes page = MapPage(1022);
        std::copy(page.begin(), page.begin() + main, expect.begin());
        u8* spare = expect.data() + main;
        spare[c.statusAt] = 0x0F;
        const Bytes signature = {0x42, 0x64, 0xD9, 0x12};
        std::copy(signature.begin(), signature.end(), spare + c.signatureAt);
        for (u32 t = 0; t < sectors; ++t) {
            const Bytes code = Code3(expect.data() + 512 * t);
            std::copy(code.begin(), code.end(), spare + c.codesAt + 3 * t);
        }
        // The tag is the spare area before the codes, filled up with 0xFF to the 512 bytes the
        // code is defined on. It must be copied after status and signature are in place, as the
        // code covers them.
        Bytes tag(512, 0xFF);
        std::copy(spare, spare + c.tagBytes, tag.begin());
        const u32 w = InvertedSectorCode(tag.data());
        spare[c.codesAt + 3 * sectors] = u8(w);
        // Only eight parities of each group are kept: bits 0..7 in the first byte and 12..19 in
        // the second. That covers 2^8 bit addresses, the 32 bytes of the larger tag.
        spare[c.codesAt + 3 * sectors + 1] = u8((w >> 12 & 0xF) | (w >> 16 & 0xF) << 4);
        EXPECT_EQ(page, expect);
        if (main == 2048) {
            // The 152-byte map ends inside sector 0.
            EXPECT_EQ(Slice(page, 2048 + 35, 9), Bytes(9, 0xFF));  // sectors 1..3 all 0xFF
        }
        // Other blocks and pages are the image's, shared.
        BadBlockMgr::DATA_MODE_E mode;
        Pages(1021, 0, &mode);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    }
}

TEST_F(Datalight33, Bcm5892EccStoreFromSetting) {
    // Four sector codes and the tag code need 4 * 3 + 2 = 14 bytes, so 50 is the last start that
    // fits 64 spare bytes. 51 is not an error: it is logged and the default 32 is used.
    Host().SetSetting("ECC store from", 51);
    BuildInitialized(kBcm);
    EXPECT_EQ(EventLogLines("WARNNING! The value 51 of [ECC store from] is invalid, max #50 allowed\n"), 1);
    EXPECT_EQ(EventLogLines("ECC result store from #32 byte of spare area, 0 based.\n"), 1);
    Host().SetSetting("ECC store from", 50);
    BuildInitialized(kBcm);
    EXPECT_EQ(static_cast<BBMgrDatalight_v33_BCM5892*>(Scheme())->m_ECCStoreFrom, 50u);
    ASSERT_FALSE(PowerUp({}));
    const Bytes page = MapPage(1022);
    // The four sector codes at 50..61 (sectors 1..3 all 0xFF code as FF FF FF), the tag code at 62..63.
    EXPECT_EQ(Slice(page, 2048 + 50, 3), Code3(page.data()));
    EXPECT_EQ(Slice(page, 2048 + 53, 9), Bytes(9, 0xFF));
    geometry.mainWords = 4096;
    geometry.spareWords = 128;
    Build(kBcm);
    const auto e = Raised([&] { Scheme()->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Page size note supported yet!\n");
}

// 4096-byte pages have no header spare form in 208 or 263. A program job
// is refused before any block flag; a job of another type (erase, blank
// check, read) runs, and only a map page would raise the error.
TEST_F(Datalight33, PageSizeWithoutASpareFormStopsOnlyTheMapPage) {
    geometry.mainWords = 4096;
    geometry.spareWords = 128;
    Host().SetSetting("ECC store from", 32);
    const struct {
        u32 scheme, code;
        std::string message;
    } cases[] = {{kBcm, 553, "Page size note supported yet!\n"}, {kTera, 545, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        // Job type 1 programs. The type is set before the build, since the check is made in
        // Initialize.
        Host().SetJobType(1);
        Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
        Build(c.scheme);
        const auto refused = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(refused.code, c.code);
        EXPECT_EQ(refused.message, c.message);
        for (u32 b = 1000; b < 1024; ++b) ASSERT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;

        Host().SetJobType(2);
        BuildInitialized(c.scheme);
        // The header block is still placed for this job; only asking for its page raises the
        // error, while page 0 of block 7 is served.
        ASSERT_FALSE(PowerUp({{5}}));
        BadBlockMgr::DATA_MODE_E mode;
        auto w = ImageWindow(7, 1);
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(7, 0, mode, data, w->info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
        const u32 header = c.scheme == kTera ? 1023 : 1022;
        const auto e = Raised([&] { Pages(header, 0); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, c.message);
    }
    Host().SetJobType(1);
}

TEST_F(Datalight33, TeraWorkedMapAndSpare) {
    Host().SetSetting("ECC store from", 32);
    BuildInitialized(kTera);
    ASSERT_FALSE(PowerUp({}));
    EXPECT_EQ(Ffx().m_ReservedAreaBlocks, 22u);
    // Here the header is the highest good block, 1023, and "next" the second highest, the reverse
    // of 206; the map's word at 36 accordingly holds 0x3FE = 1022.
    EXPECT_EQ(Translate(1023), (std::array<u32, MAX_SOCKETS>{1023, 1023, 1023, 1023}));
    const Bytes page = MapPage(1023);
    // 0x16 = 22 reserved blocks, and the user area ends at 0x3EA = 1002 = 1024 - 22.
    EXPECT_EQ(Slice(page, 20, 20), (Bytes{0x16, 0x00, 0x00, 0x00, 0xEA, 0x03, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00,
                                          0x01, 0x00, 0x00, 0x00, 0xFE, 0x03, 0x00, 0x00}));
    EXPECT_EQ(Slice(page, 48, 8), (Bytes{0xFF, 0x03, 0x00, 0x10, 0xFE, 0x03, 0x00, 0x10}));
    Bytes expect = ImagePageOf(1023, 0);
    std::copy(page.begin(), page.begin() + 2048, expect.begin());
    const Bytes fixedHead = {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12};
    std::copy(fixedHead.begin(), fixedHead.end(), expect.begin() + 2048);
    for (u32 t = 0; t < 4; ++t) {
        const Bytes code = Code3(page.data() + 512 * t);
        std::copy(code.begin(), code.end(), expect.begin() + 2048 + 32 + 3 * t);
    }
    // The tag code follows the sector codes: 32 + 4 * 3 = 44. InvertedSectorCode over the six
    // fixed bytes padded with 0xFF, packed as for 208, gives 0xC2 twice; the halves agree because
    // the tag has 24 clear bits, an even number.
    expect[2048 + 44] = expect[2048 + 45] = 0xC2;
    EXPECT_EQ(page, expect);
    for (u32 b = 1004; b < 1024; ++b) EXPECT_EQ(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b), b == 1023) << b;
}

TEST_F(Datalight33, TeraHeaderAndReplacements) {
    Host().SetSetting("ECC store from", 32);
    BuildInitialized(kTera);
    ASSERT_FALSE(PowerUp({{1022}, {5, 1020}}));
    EXPECT_TRUE(NewSocketFailReports().empty());
    EXPECT_EQ(Ffx().m_HeaderPhyBlock[0], 1023u);
    // With 1022 bad on socket 0, "next" falls to 1021. Socket 1 still has 1022 for it, so 1021 is
    // free there to replace block 5.
    EXPECT_EQ(Ffx().m_HeaderPhyBlockNext[0], 1021u);
    EXPECT_EQ(Translate(5)[1], 1021u);
    EXPECT_EQ(Entry(MapPage(1023, 1), 2), 5u);
    EXPECT_EQ(Entry(MapPage(1023, 1), 3), 1020u);
    EXPECT_EQ(Translate(1020)[1], 1020u);
}

// "ECC store from" is required, and codes past the spare area are refused
// before any block flag changes.
TEST_F(Datalight33, TeraEccStoreFromIsRequiredAndKeptInsideTheSpare) {
    struct Case {
        const char* what;
        bool present;
        u32 value;
        std::string message;
    } cases[] = {
        {"absent", false, 0, "<<ECC store from>> missed, check Database !!!"},
        {"codes past the spare", true, 53,
         "<<ECC store from>> 53 puts the sector codes past the 64 spare bytes, check Database !!!"},
        {"far past the spare", true, 0xFFFFFFF0u,
         "<<ECC store from>> 4294967280 puts the sector codes past the 64 spare bytes, check Database !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting survives from the case before, so "absent" has to be produced by removing
        // it.
        Host().RemoveSetting("ECC store from");
        if (c.present) Host().SetSetting("ECC store from", c.value);
        Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
        Build(kTera);
        const auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, 545u);
        EXPECT_EQ(e.message, c.message);
        for (u32 b = 1000; b < 1024; ++b) ASSERT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
    }
    // The boundary: 52 + 4 * 3 = 64 ends the sector codes exactly at the spare area's end, whereas
    // 53 passes it by one byte.
    Host().SetSetting("ECC store from", 52);
    BuildInitialized(kTera);
}

}  // namespace
