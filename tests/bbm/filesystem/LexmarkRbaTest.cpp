// The reserved-area layout 222: the worked table entries in each byte order,
// the header and table pages of block 0 with their sector checks, the
// replacement chains, the table read back at power-up, the verify limits,
// and the mended faults: a reserved-area start that makes the chain loop,
// more listed blocks than the read-back holds, and read-back block numbers
// past the device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteOrder.h"
#include "GenerateECCandCRC_512.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;
typedef std::array<u32, MAX_SOCKETS> Four;

constexpr u32 kLexmark = 222;

Bytes Slice(const Bytes& page, size_t from, size_t bytes) {
    return Bytes(page.begin() + long(from), page.begin() + long(from + bytes));
}

// The 16-byte check of the 512-byte sector at `sector` of `page`.
Bytes CheckOf(const Bytes& page, size_t sector) {
    u8 out[kSectorCheckBytes];
    PutSectorCheck(page.data() + 512 * sector, out);
    return Bytes(out, out + kSectorCheckBytes);
}

class Lexmark : public bbmtest::SchemeFixture {
protected:
    Lexmark() {
        Host().SetSetting("Lex: Manufactory ID", 0x12AD);
        Host().SetSetting("Lex: Device ID", 0x34F1);
        Host().SetSetting("Lex: Number of Reserved blocks", 20);
    }

    // Each socket's page (empty where the scheme leaves the socket out).
    std::vector<Bytes> Pages(u32 block, u32 page, BadBlockMgr::DATA_MODE_E* modeOut = nullptr) {
        window = ImageWindow(block, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, window->info);
        if (modeOut) *modeOut = mode;
        std::vector<Bytes> out;
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            u8* at = mode == BadBlockMgr::DATA_MODE_SHARED ? data[0] : data[s];
            out.push_back(at ? Bytes(at, at + PageBytes()) : Bytes());
        }
        return out;
    }
    Bytes ImagePage(u32 block, u32 page) {
        auto w = ImageWindow(block, 1);
        const size_t at = size_t(page) * PageBytes();
        return Bytes(w->bytes.begin() + long(at), w->bytes.begin() + long(at + PageBytes()));
    }

    // The engine's table scan: one page per socket, each device byte in the
    // low half of a bus word in the host's order.
    int AnalyzeTables(const std::vector<Bytes>& pages) {
        std::vector<std::vector<u16>> words(MAX_SOCKETS, std::vector<u16>(PageBytes(), 0));
        u16* data[MAX_SOCKETS];
        for (size_t s = 0; s < size_t(MAX_SOCKETS); ++s) {
            for (size_t i = 0; i < pages[s].size(); ++i) words[s][i] = pages[s][i];
            data[s] = words[s].data();
        }
        return Scheme()->BB_TableAnalyzeResult(0, data);
    }

    std::unique_ptr<bbmtest::Window> window;
};

// 20 reserved blocks: 1004-1023 are not programmed, 1004 blocks are.
TEST_F(Lexmark, ReservedAreaIsLeftOut) {
    Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
    BuildInitialized(kLexmark);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1004u);
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1003));
    for (u32 b : {1004u, 1015u, 1023u}) EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
}

// Bad blocks 5 and 7 take 1023 and 1022; the entries are the pair
// (block << 16 | replacement) in the byte order of the swap mode.
TEST_F(Lexmark, WorkedEntriesInEachByteOrder) {
    struct Case {
        u32 mode;
        Bytes entries;
    } cases[] = {
        {2, {0xFF, 0x03, 0x05, 0x00, 0xFE, 0x03, 0x07, 0x00}},
        {1, {0x05, 0x00, 0xFF, 0x03, 0x07, 0x00, 0xFE, 0x03}},
        {0, {0x00, 0x05, 0x03, 0xFF, 0x00, 0x07, 0x03, 0xFE}},
        {7, {0x00, 0x05, 0x03, 0xFF, 0x00, 0x07, 0x03, 0xFE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Host().SetSetting("Lex: Data Swap Mode", c.mode);
        BuildInitialized(kLexmark);
        ASSERT_FALSE(PowerUp({{}, {5, 7}}));
        EXPECT_EQ(Translate(5), (Four{5, 1023, 5, 5}));
        EXPECT_EQ(Translate(7), (Four{7, 1022, 7, 7}));
        EXPECT_EQ(Translate(6), (Four{6, 6, 6, 6}));

        BadBlockMgr::DATA_MODE_E mode;
        const auto pages = Pages(0, 63, &mode);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        // Socket 1's entries at byte 1024, the rest the image's, and the
        // check of sector 2 (bytes 1024-1535) in spare bytes 32-47.
        Bytes expect = ImagePage(0, 63);
        std::copy(c.entries.begin(), c.entries.end(), expect.begin() + 1024);
        const Bytes check = CheckOf(expect, 2);
        std::copy(check.begin(), check.end(), expect.begin() + 2048 + 32);
        EXPECT_EQ(pages[1], expect);
        // No entries on socket 0: only the check of the image's sector.
        Bytes clean = ImagePage(0, 63);
        const Bytes cleanCheck = CheckOf(clean, 2);
        std::copy(cleanCheck.begin(), cleanCheck.end(), clean.begin() + 2048 + 32);
        EXPECT_EQ(pages[0], clean);
    }
}

// The header fields of page 0 (mode 2, little-endian): the IDs' low bytes,
// main words per block and per device, the bad-block maximum, the table
// offset 63 x 2048 + 1024 and the main size.
TEST_F(Lexmark, HeaderPageByteForByte) {
    BuildInitialized(kLexmark);
    ASSERT_FALSE(PowerUp({{5}}));
    const Bytes page = Pages(0, 0)[0];
    Bytes expect = ImagePage(0, 0);
    struct Field {
        size_t at;
        u32 value;
    } fields[] = {{0x44, 0xF1AD}, {0x48, 2048 * 64}, {0x4C, 1024 * 2048 * 64}, {0x68, 20}, {0x6C, 0x1FC00}, {0x84, 2048}};
    for (const Field& f : fields) ByteOrder::PutLe32(expect.data() + f.at, f.value);
    const Bytes check = CheckOf(expect, 0);
    std::copy(check.begin(), check.end(), expect.begin() + 2048);
    EXPECT_EQ(page, expect);
    EXPECT_EQ(check[0], 0x00);
    // Other pages of block 0 and other blocks are the image's, shared.
    BadBlockMgr::DATA_MODE_E mode;
    EXPECT_EQ(Pages(0, 1, &mode)[0], ImagePage(0, 1));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_EQ(Pages(1, 0, &mode)[2], ImagePage(1, 0));
}

// The read path stores into the image, never into the scheme's copies.
TEST_F(Lexmark, ReadPathGetsTheImagePage) {
    BuildInitialized(kLexmark);
    ASSERT_FALSE(PowerUp({}));
    auto w = ImageWindow(0, 1);
    u8* data = nullptr;
    Scheme()->PageDataGetRead(0, 0, data, w->info);
    EXPECT_EQ(data, w->bytes.data());
}

// A replacement that is itself listed is followed on to the next one.
TEST_F(Lexmark, ReplacementChains) {
    struct Case {
        const char* what;
        std::vector<u32> bad;
        u32 logical, expect;
    } cases[] = {
        {"5 -> 1023, listed itself", {5, 1023}, 5, 1022},
        {"1023 listed, on to 1024 - 3", {5, 1022, 1023}, 5, 1021},
        {"the second listed block", {5, 8, 1022}, 8, 1021},
        {"a reserved block before it", {1010, 1020}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildInitialized(kLexmark);
        ASSERT_FALSE(PowerUp({c.bad}));
        EXPECT_EQ(Translate(c.logical)[0], c.expect);
    }
}

// Replacements are counted down from "Lex: Next Block of Reserved Area",
// whatever block up to the device's count it names. A socket fails only
// where a replacement the job needs leaves the reserved area onto a block
// the job programs; a value past the device is refused before any flag
// changes.
TEST_F(Lexmark, ReservedAreaStartBelowTheDeviceTop) {
    std::vector<u32> sevenBad;
    for (u32 b = 100; b < 114; b += 2) sevenBad.push_back(b);
    struct Case {
        const char* what;
        bool allSelected;
        bool socket1Fails;
    } cases[] = {
        {"every block selected: the seventh replacement, 1003, is programmed", true, true},
        {"blocks 0-7 selected: no replacement is needed", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, c.allSelected);
        for (u32 b = 0; b < 8; ++b) Host().SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 1);
        Host().SetSetting("Lex: Next Block of Reserved Area", 1010);
        BuildInitialized(kLexmark);
        ASSERT_FALSE(PowerUp({{5, 7}, sevenBad}));
        EXPECT_EQ(Translate(5)[0], 1009u);
        EXPECT_EQ(Translate(7)[0], 1008u);
        EXPECT_EQ(Slice(Pages(0, 63)[0], 1024, 8), (Bytes{0xF1, 0x03, 0x05, 0x00, 0xF0, 0x03, 0x07, 0x00}));
        const auto fails = NewSocketFailReports();
        ASSERT_EQ(fails.size(), c.socket1Fails ? 1u : 0u);
        if (c.socket1Fails) {
            EXPECT_EQ(fails[0].mask, 0x2);
            EXPECT_EQ(EventLogLines("Blocks 112 and 1003 would share block 1003 on DUT3: a replacement leaves the "
                                    "reserved area \n"),
                      1);
            EXPECT_EQ(Translate(5)[1], kNoBlock);
        } else {
            EXPECT_EQ(Translate(100)[1], 1009u);
        }
        DestroyScheme();
    }

    Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
    Host().SetSetting("Lex: Next Block of Reserved Area", 1025);
    Build(kLexmark);
    const auto e = Raised([&] { Scheme()->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "the value of 'Lex: Next Block of Reserved Area' is over range!");
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1023));

    Host().SetSetting("Lex: Next Block of Reserved Area", 1024);
    BuildInitialized(kLexmark);
    ASSERT_FALSE(PowerUp({{8}}));
    EXPECT_EQ(Translate(8)[0], 1023u);
}

TEST_F(Lexmark, SettingErrors) {
    struct Case {
        const char* remove;
        u32 reserved;
        std::string message;
    } cases[] = {
        {"Lex: Manufactory ID", 20, "Missed Special Feature 'Lex: Manufactory ID'"},
        {"Lex: Device ID", 20, "Missed Special Feature 'Lex: Device ID'"},
        {"Lex: Number of Reserved blocks", 20, "Missed Special Feature 'Lex: Number of Reserved blocks'"},
        {nullptr, 1025, "the value of 'Lex: Number of Reserved blocks' is over range!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Host().SetSetting("Lex: Manufactory ID", 0xAD);
        Host().SetSetting("Lex: Device ID", 0xF1);
        Host().SetSetting("Lex: Number of Reserved blocks", c.reserved);
        if (c.remove) Host().RemoveSetting(c.remove);
        Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
        Build(kLexmark);
        const auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "..\\BBMgr_Lexmark_RBA");
        EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1023));
    }
}

// More listed blocks than the reserved area, or than the 64 entries the
// read-back scans, fail that socket alone; the others go on.
TEST_F(Lexmark, TooManyListedBlocksFailThatSocket) {
    struct Case {
        u32 reserved, listed;
        bool fails;
        u32 limit;
    } cases[] = {{20, 20, false, 20}, {20, 21, true, 20}, {100, 64, false, 64}, {100, 65, true, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        geometry.maxBad = 100;
        Host().SetSetting("Lex: Number of Reserved blocks", c.reserved);
        BuildInitialized(kLexmark);
        std::vector<u32> bad;
        for (u32 b = 0; b < c.listed; ++b) bad.push_back(100 + 2 * b);
        ASSERT_FALSE(PowerUp({{}, {}, bad, {9}}));
        const auto fails = NewSocketFailReports();
        const std::string line = "Found too many bad blocks: " + std::to_string(c.listed) + ", on DUT2, max allowed is " +
                                 std::to_string(c.limit) + " \n";
        EXPECT_EQ(EventLogLines(line), c.fails ? 1 : 0);
        ASSERT_EQ(fails.size(), c.fails ? 1u : 0u);
        if (c.fails) {
            EXPECT_EQ(fails[0].mask, 0x4);
            EXPECT_EQ(fails[0].op, AlgorithmTypes::READ);
        }
        // The failed socket gets no block and no table page.
        EXPECT_EQ(Translate(100)[2], c.fails ? kNoBlock : 1023u);
        EXPECT_EQ(Translate(9)[3], 1023u);
        EXPECT_EQ(Pages(0, 63)[2].empty(), c.fails);
        DestroyScheme();
    }
}

// The read-back: 64 entries of 4 bytes at byte 1024 of page 63, bytes 2-3
// the block (little-endian), both 0xFF an empty entry.
TEST_F(Lexmark, TableReadBackGivesTheBadBlockInfo) {
    BuildInitialized(kLexmark);
    int block = -1, page = -1;
    EXPECT_EQ(Scheme()->BB_QueryStyle(), BBMARK_TABLE);
    EXPECT_EQ(Scheme()->BB_TableGetNumPages(), 1);
    EXPECT_EQ(Scheme()->BB_TableQueryPage(0, block, page), 1);
    EXPECT_EQ(block, 0);
    EXPECT_EQ(page, 63);
    EXPECT_EQ(Scheme()->BB_TableQueryPage(1, block, page), 0);

    std::vector<Bytes> pages(MAX_SOCKETS, Bytes(PageBytes(), 0xFF));
    const Bytes entries = {0xFF, 0x03, 0x05, 0x00, 0xFE, 0x03, 0x07, 0x00};
    std::copy(entries.begin(), entries.end(), pages[1].begin() + 1024);
    std::copy(entries.begin(), entries.begin() + 4, pages[2].begin() + 1024 + 4 * 63);  // the last entry scanned
    std::copy(entries.begin(), entries.begin() + 4, pages[3].begin() + 1024 + 4 * 64);  // past the scan
    u8 info[1024];
    EXPECT_EQ(Scheme()->BB_InitialHandleBBMark(), 1);
    EXPECT_EQ(Scheme()->BB_GetBadBlockInfo(info), 0);
    ASSERT_EQ(AnalyzeTables(pages), 1);
    ASSERT_EQ(Scheme()->BB_GetBadBlockInfo(info), 1);
    EXPECT_EQ(info[5], 0x06);
    EXPECT_EQ(info[7], 0x02);
    EXPECT_EQ(info[0x03FF], 0x00);
    int marked = 0;
    for (u8 mask : info) marked += mask != 0;
    EXPECT_EQ(marked, 2);
    // A new scan starts from nothing.
    EXPECT_EQ(Scheme()->BB_InitialHandleBBMark(), 1);
    EXPECT_EQ(Scheme()->BB_GetBadBlockInfo(info), 0);
}

// Byte orders 0 and 1 put the replacement where the read-back looks for
// the block: mode 0's 03 FF names block 0xFF03, past the device, and is
// left out instead of written beyond the info array.
TEST_F(Lexmark, ReadBackBlockNumbersPastTheDeviceAreLeftOut) {
    Host().SetSetting("Lex: Data Swap Mode", 0);
    BuildInitialized(kLexmark);
    ASSERT_FALSE(PowerUp({{5, 7}, {5, 7}, {5, 7}, {5, 7}}));
    auto pages = Pages(0, 63);
    // The image's bytes after the two entries are read as entries too: made
    // empty, with a third entry naming block 9 on socket 3.
    for (Bytes& p : pages) std::fill(p.begin() + 1024 + 8, p.begin() + 1024 + 256, 0xFF);
    pages[3][1024 + 8 + 2] = 0x09;
    pages[3][1024 + 8 + 3] = 0x00;
    EXPECT_EQ(Scheme()->BB_InitialHandleBBMark(), 1);
    ASSERT_EQ(AnalyzeTables(pages), 1);
    u8 info[1024];
    ASSERT_EQ(Scheme()->BB_GetBadBlockInfo(info), 1);
    int marked = 0;
    for (u8 mask : info) marked += mask != 0;
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(info[9], 0x08);
}

// A 16-bit device: the table page the scheme hands out is read back as the
// bus carries it (one word per byte pair, the first byte high), and gives
// the blocks it lists on either host byte order.
TEST_F(Lexmark, SixteenBitTableReadsBackWhatWasWritten) {
    geometry.dataWidth = 16;
    geometry.mainWords = 1024;
    geometry.spareWords = 32;
    BuildInitialized(kLexmark);
    ASSERT_FALSE(PowerUp({{}, {5, 7}}));
    auto pages = Pages(0, 63);
    EXPECT_EQ(Slice(pages[1], 1024, 8), (Bytes{0xFF, 0x03, 0x05, 0x00, 0xFE, 0x03, 0x07, 0x00}));
    // The image's zeros after socket 1's entries would name block 0: made
    // empty.
    for (size_t s = 0; s < pages.size(); ++s)
        std::fill(pages[s].begin() + 1024 + (s == 1 ? 8 : 0), pages[s].begin() + 1024 + 256, 0xFF);

    std::vector<std::vector<u16>> words(MAX_SOCKETS, std::vector<u16>(PageBytes() / 2));
    u16* data[MAX_SOCKETS];
    for (size_t s = 0; s < size_t(MAX_SOCKETS); ++s) {
        for (size_t w = 0; w < words[s].size(); ++w) words[s][w] = u16(pages[s][2 * w] << 8 | pages[s][2 * w + 1]);
        data[s] = words[s].data();
    }
    EXPECT_EQ(Scheme()->BB_InitialHandleBBMark(), 1);
    ASSERT_EQ(Scheme()->BB_TableAnalyzeResult(0, data), 1);
    u8 info[1024];
    ASSERT_EQ(Scheme()->BB_GetBadBlockInfo(info), 1);
    std::vector<u32> marked;
    for (u32 b = 0; b < 1024; ++b)
        if (info[b]) marked.push_back(b);
    EXPECT_EQ(marked, (std::vector<u32>{5, 7}));
    EXPECT_EQ(info[5], 0x02);
    EXPECT_EQ(info[7], 0x02);
}

// 512-byte pages: table page 30 with the entries at byte 0, both checks in
// spare bytes 0-15 of their pages.
TEST_F(Lexmark, SmallPageLayout) {
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    geometry.pagesPerBlock = 32;
    BuildInitialized(kLexmark);
    ASSERT_FALSE(PowerUp({{}, {5, 7}}));
    int block = -1, page = -1;
    Scheme()->BB_TableQueryPage(0, block, page);
    EXPECT_EQ(page, 30);

    Bytes table = ImagePage(0, 30);
    const Bytes entries = {0xFF, 0x03, 0x05, 0x00, 0xFE, 0x03, 0x07, 0x00};
    std::copy(entries.begin(), entries.end(), table.begin());
    const Bytes check = CheckOf(table, 0);
    std::copy(check.begin(), check.end(), table.begin() + 512);
    EXPECT_EQ(Pages(0, 30)[1], table);

    const Bytes header = Pages(0, 0)[1];
    EXPECT_EQ(ByteOrder::GetLe32(header.data() + 0x48), 512u * 32);
    EXPECT_EQ(ByteOrder::GetLe32(header.data() + 0x6C), 30u * 512);
    EXPECT_EQ(ByteOrder::GetLe32(header.data() + 0x84), 512u);
    EXPECT_EQ(Slice(header, 512, 16), CheckOf(header, 0));
}

// Another main size has no table: block 0 stays the image's, the table
// query names block 0 and leaves the page, and the read-back gives no info.
TEST_F(Lexmark, OtherMainSizeWritesNoTable) {
    geometry.mainWords = 4096;
    geometry.spareWords = 128;
    BuildInitialized(kLexmark);
    ASSERT_FALSE(PowerUp({{5}}));
    BadBlockMgr::DATA_MODE_E mode;
    EXPECT_EQ(Pages(0, 0, &mode)[0], ImagePage(0, 0));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_EQ(Pages(0, 63, &mode)[0], ImagePage(0, 63));
    int block = -1, page = 7;
    EXPECT_EQ(Scheme()->BB_TableQueryPage(0, block, page), 1);
    EXPECT_EQ(block, 0);
    EXPECT_EQ(page, 7);
    EXPECT_EQ(Scheme()->BB_InitialHandleBBMark(), 1);
    EXPECT_EQ(AnalyzeTables(std::vector<Bytes>(MAX_SOCKETS, Bytes(PageBytes(), 0xFF))), 0);
    u8 info[1024];
    EXPECT_EQ(Scheme()->BB_GetBadBlockInfo(info), 0);
}

// A block without the table page, or a spare area without the table
// sector's check chunk, is refused before any block flag changes.
TEST_F(Lexmark, LayoutsWithoutRoomForTheTableAreRefused) {
    struct Case {
        u32 pages, spareWords;
    } cases[] = {{32, 64}, {64, 32}};
    for (const Case& c : cases) {
        geometry.pagesPerBlock = c.pages;
        geometry.spareWords = c.spareWords;
        Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
        Build(kLexmark);
        const auto e = Raised([&] { Scheme()->Initialize(); });
        EXPECT_EQ(e.code, 552u) << c.pages;
        EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1023));
    }
}

TEST_F(Lexmark, PagesOutsideTheLayoutAreErrors) {
    BuildInitialized(kLexmark);
    ASSERT_FALSE(PowerUp({}));
    auto w = ImageWindow(0, 1);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[MAX_SOCKETS] = {};
    EXPECT_EQ(Raised([&] { Scheme()->PageDataGet(1004, 0, mode, data, w->info); }).code, 40u);
    EXPECT_EQ(Raised([&] { Scheme()->PageDataGet(0, 64, mode, data, w->info); }).code, 40u);
    u32 physical[MAX_SOCKETS];
    EXPECT_EQ(Raised([&] { Scheme()->BlockNumTranslate(1024, physical); }).code, 40u);
    // A listed top block is its own replacement: asked for it, the chain
    // ends in an error instead of going round for ever.
    ASSERT_FALSE(PowerUp({{1023}}));
    EXPECT_EQ(Raised([&] { Scheme()->BlockNumTranslate(1023, physical); }).code, 40u);
}

TEST_F(Lexmark, VerifyLimits) {
    BuildInitialized(kLexmark);
    EXPECT_EQ(Scheme()->TotallyErrorBitsAllowedInBlock(3), -1);
    EXPECT_EQ(Scheme()->ErrorBitsAllowedPerSector(0), -1);
    EXPECT_EQ(EventLogLines("Only #-1 error-bits allowed at maximum per block\n"), 1);

    Host().SetSetting("Max Error Bits Per Block", 5);
    Host().SetSetting("No Error Bits Area: Start Block", 100);
    Host().SetSetting("No Error Bits Area: Num Blocks", 10);
    BuildInitialized(kLexmark);
    EXPECT_EQ(EventLogLines("#10 Block(s) from #100 DO NOT allow error-bits\n"), 1);
    EXPECT_EQ(Scheme()->TotallyErrorBitsAllowedInBlock(500), 5);
    struct Case {
        int block, limit;
    } cases[] = {{99, -1}, {100, 0}, {109, 0}, {110, -1}};
    for (const Case& c : cases) EXPECT_EQ(Scheme()->ErrorBitsAllowedPerSector(c.block), c.limit) << c.block;
}

}  // namespace
