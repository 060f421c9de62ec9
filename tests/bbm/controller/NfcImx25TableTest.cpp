// Scheme 252: the four top logical blocks on the socket's highest good
// blocks, the table pages (page 0 of the top two blocks, their other pages
// erased), the blocks it selects, its mark-code table and its table search.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "BBMgr_GMPF_NFC_IMX25_BBT.h"
#include "EmptyTablePage.h"
#include "ReedSolomonEcc9.h"
#include "DebugPrint.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;

// Tests build scheme 252, power up with one bad-block list per socket, then read back either table
// pages through PageOf or the decoded table through Search. Geometry, partitions and settings have
// to be in place before the scheme is built.
class NfcImx25 : public bbmtest::SchemeFixture {
protected:
    // Each entry is first block, last block and data length. Partition 0 spans 100 blocks but
    // holds 90 of data, which leaves ten spare for skipping bad ones.
    void SetUp() override { SetPartitions({{0, 99, 90}, {100, 899, 700}, {900, 1023, 2}}); }
    struct Page {
        BadBlockMgr::DATA_MODE_E mode;
        Bytes socket[MAX_SOCKETS];
    };
    // Copies the page out of the scheme's buffers, so the result stays usable after the image
    // window is gone. A socket whose pointer stays null keeps an empty vector. For a shared page
    // the tests read entry 0.
    Page PageOf(u32 block, u32 page) {
        auto window = ImageWindow(block, 1);
        Page result;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, result.mode, data, window->info);
        for (int s = 0; s < MAX_SOCKETS; ++s)
            if (data[s]) result.socket[s] = Bytes(data[s], data[s] + PageBytes());
        return result;
    }
    // Plays back a table page as if all four sockets had read it: each byte is widened to a 16-bit
    // word with a zero high byte, and the four pointers share one buffer. A bad block in the page
    // therefore shows up in info as 0x0F, one bit per socket. The index names the searched block;
    // index 0 is block 1020.
    int Search(const Bytes& page, int index, u8* info) {
        Scheme()->BB_InitialHandleBBMark();
        std::vector<u16> words(PageBytes(), 0xFFFF);
        for (size_t k = 0; k < page.size(); ++k) words[k] = page[k];
        u16* data[MAX_SOCKETS] = {words.data(), words.data(), words.data(), words.data()};
        Scheme()->BB_TableAnalyzeResult(index, data);
        return Scheme()->BB_GetBadBlockInfo(info);
    }
    // Returns only the reports that this power-up adds, because the host's list may already hold
    // earlier ones.
    size_t FailsAfterPowerUp(const bbmtest::BadBlocks& bad) {
        const size_t before = Host().SocketFailReports().size();
        PowerUp(bad);
        return Host().SocketFailReports().size() - before;
    }
};

TEST_F(NfcImx25, TopFourLogicalBlocksTakeTheHighestGoodBlocks) {
    const struct {
        const char* what;
        std::vector<u32> bad;
        // The four are handed out from the top down over good blocks. With 1021 bad, 1023 and 1022
        // stay put, 1021 moves to 1020 and 1020 to 1019. With seven bad at the top, each one lands
        // seven lower, for example 1023 on 1016.
        u32 expected[4];  // device blocks of logical 1023, 1022, 1021, 1020
        size_t fails;
    } cases[] = {
        {"no bad block", {}, {1023, 1022, 1021, 1020}, 0},
        {"four bad at the top", {1020, 1021, 1022, 1023}, {1019, 1018, 1017, 1016}, 0},
        {"one bad between them", {1021}, {1023, 1022, 1020, 1019}, 0},
        {"seven bad at the top: each more than four below", {1017, 1018, 1019, 1020, 1021, 1022, 1023},
         {1016, 1015, 1014, 1013}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        BuildInitialized(252);
        Host().ClearEventLog();
        // Only socket index 0 gets bad blocks, and the log calls that socket DUT4. The count of 4
        // is thus one report per table block on a single socket, not one per socket.
        EXPECT_EQ(FailsAfterPowerUp({c.bad, {}, {}, {}}), c.fails);
        for (u32 i = 0; i < 4; ++i) EXPECT_EQ(Translate(1023 - i)[0], c.expected[i]) << 1023 - i;
        EXPECT_EQ(EventLogLines("Too many bad (7) blocks in part 2 on DUT4"), c.fails ? 4 : 0);
    }
}

// With 5 and 6 bad, every later logical block of partition 0 shifts by two, so 99 maps to 101,
// past the partition's end. The 90 data blocks stop at logical 89, which maps to 91. The shift
// starts afresh with partition 1, so 100 stays 100.
TEST_F(NfcImx25, OrdinaryPartitionsSkipBadBlocks) {
    BuildInitialized(252);
    PowerUp({{5, 6}, {}, {}, {}});
    EXPECT_EQ(Translate(4)[0], 4u);
    EXPECT_EQ(Translate(5)[0], 7u);
    EXPECT_EQ(Translate(99)[0], 101u);
    EXPECT_EQ(Translate(100)[0], 100u);
}

// Blocks 1021 to 1023 are three, too few for four table blocks even with nothing bad, which is why
// the logged bad count is 0.
TEST_F(NfcImx25, LastPartitionOfFewerThanFourBlocksFailsEverySocket) {
    SetPartitions({{0, 99, 90}, {1021, 1023, 1}});
    BuildInitialized(252);
    Host().ClearEventLog();
    EXPECT_EQ(FailsAfterPowerUp({{}, {}, {}, {}}), 4u);
    EXPECT_EQ(EventLogLines("Too many bad (0) blocks in part 1 on DUT4"), 1);
}

// Bad blocks 1019, 1021 and 1022 send logical 1020 below the table
// partition's Start (1018), to 1017. That fails the socket, with its own
// line, only where partition 2's data reaches 1017.
TEST_F(NfcImx25, TableBlockBelowTheTablePartitionFailsOnlyOnData) {
    // Going down from the top, the good blocks are 1023, 1020, 1018 and 1017, so logical 1020
    // moves only three down and stays within the limit of four. Partition 2's data ends at 100 +
    // 918 - 1 = 1017 in the first case and at 999 in the second.
    for (u32 length : {918u, 900u}) {
        SCOPED_TRACE(length);
        SetPartitions({{0, 99, 90}, {100, 1017, length}, {1018, 1023, 1}});
        Host().ResetSockets();
        BuildInitialized(252);
        Host().ClearEventLog();
        const bool onData = length == 918;
        EXPECT_EQ(FailsAfterPowerUp({{1019, 1021, 1022}, {}, {}, {}}), onData ? 1u : 0u);
        EXPECT_EQ(EventLogLinesWith("Too many bad"), 0);
        if (!onData) {
            EXPECT_EQ(Translate(1020)[0], 1017u);
            // No socket failed in this case, so there is no new report for the checks below to
            // read.
            continue;
        }
        EXPECT_EQ(Host().SocketFailReports().back().mask, 0x1);
        EXPECT_EQ(Host().SocketFailReports().back().detail, 1u);
        EXPECT_EQ(EventLogLines("No free good block for table block 1020 on DUT4"), 1);
    }
}

// The blocks selected are the ordinary partitions' data and the four
// logical blocks that carry the tables, wherever the last partition ends.
TEST_F(NfcImx25, SelectsTheTableBlocks) {
    SetPartitions({{0, 99, 90}, {900, 1000, 2}});
    BuildInitialized(252);
    for (u32 b : {0u, 89u, 1020u, 1021u, 1022u, 1023u}) EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
    // Block 90 is the first past partition 0's data. Blocks 900, 997 and 1000 show that neither
    // the last partition's Length nor its own top four blocks are selected.
    for (u32 b : {90u, 900u, 997u, 1000u, 1019u}) EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b)) << b;
    EXPECT_EQ(Scheme()->GetNumBlocksPreProg(), 0u);
}

// Bad block 9 is given to socket index 1 alone, so socket 0 still shows the empty table while
// socket 1 shows its own map.
TEST_F(NfcImx25, TablePagesAndErasedPages) {
    BuildInitialized(252);
    PowerUp({{}, {9}, {}, {}});
    Page main = PageOf(1023, 0), mirror = PageOf(1022, 0);
    ASSERT_EQ(main.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(main.socket[0], bbmtest::EmptyTablePage(PageBytes(), false));
    EXPECT_EQ(mirror.socket[0], bbmtest::EmptyTablePage(PageBytes(), true));
    // Socket 1's bad block 9, and its sector's check bytes.
    const Bytes& one = main.socket[1];
    // The map holds four blocks a byte, two bits each, lowest block in the lowest bits. Block 9 is
    // in byte 9 / 4 = 2 at position 1, so bits 2 and 3 are cleared and 0xFF becomes 0xF3.
    EXPECT_EQ(one[2], 0xF3);
    u8 check[9];
    ReedSolomonEcc9::Encode(one.data(), check);
    EXPECT_EQ(Bytes(one.begin() + 519, one.begin() + 528), Bytes(check, check + 9));
    // The second sector starts at 528 and its check bytes at 528 + 519 = 1047. Its data is erased,
    // and the code of an all-0xFF sector is nine 0xFF bytes.
    EXPECT_EQ(Bytes(one.begin() + 1047, one.begin() + 1056), Bytes(9, 0xFF));
    for (u32 block : {1022u, 1023u}) {
        Page rest = PageOf(block, 5);
        EXPECT_EQ(rest.mode, BadBlockMgr::DATA_MODE_SHARED);
        EXPECT_EQ(rest.socket[0], Bytes(PageBytes(), 0xFF)) << block;
    }
    // Block 1021 is among the four top blocks but carries no table, so its page 0 is still the
    // image's own data.
    EXPECT_EQ(PageOf(1021, 0).socket[0][0], bbmtest::SchemeFixture::PagePattern(1021, 0)[0]);
}

// A 16-bit device: the empty table with its expected check bytes has the
// bytes of every pair exchanged, so byte 518 then holds the first expected
// check byte; the check bytes are those of the exchanged bytes 0..518.
TEST_F(NfcImx25, SixteenBitTablePagesHaveTheirPairsExchanged) {
    // 1024 + 32 words of two bytes give 2112 bytes, the same page size as on the 8-bit device, so
    // the byte offsets below hold for both widths.
    geometry.dataWidth = 16;
    geometry.mainWords = 1024;
    geometry.spareWords = 32;
    BuildInitialized(252);
    PowerUp({{9}, {}, {}, {}});
    const struct {
        u32 block;
        const char* pattern;
        // Of these nine bytes only the first, 0xC8 in both rows, survives in the expected page:
        // the exchange moves it from 519 to 518, and the final encoding overwrites 519 to 527.
        u8 emptyCheck[9];
    } copies[] = {
        {1023, "Bbt0", {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}},
        {1022, "1tbB", {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}},
    };
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.pattern);
        Bytes expected(PageBytes(), 0xFF);
        expected[2] = 0xF3;  // block 9
        std::memcpy(&expected[512], copy.pattern, 4);
        expected[516] = 0x01;
        std::memcpy(&expected[519], copy.emptyCheck, 9);
        // The exchange has to come before the final encoding, which covers the bytes in their
        // exchanged order. Block 9's 0xF3 moves from byte 2 to byte 3.
        for (size_t i = 0; i + 1 < expected.size(); i += 2) std::swap(expected[i], expected[i + 1]);
        EXPECT_EQ(expected[518], 0xC8);
        expected[519] = 0xFF;
        ReedSolomonEcc9::Encode(expected.data(), &expected[519]);
        EXPECT_EQ(PageOf(copy.block, 0).socket[0], expected);
    }
}

// The inactive socket still gets a full-size buffer, not a null pointer; only its content is
// blank.
TEST_F(NfcImx25, InactiveSocketGetsAnErasedTablePage) {
    Host().SetSocketActive(2, false);
    BuildInitialized(252);
    PowerUp({{}, {}, {}, {}});
    Page main = PageOf(1023, 0);
    EXPECT_EQ(main.socket[2], Bytes(PageBytes(), 0xFF));
    EXPECT_EQ(main.socket[0][512], 'B');
}

TEST_F(NfcImx25, CheckRoutineEncodesTheSectorAtItsOffset) {
    Bytes page(PageBytes(), 0xFF);
    std::memset(&page[528], 0x00, 519);
    u8 out[9];
    // The routine takes the start of the page and a byte offset, so this call covers bytes 528 to
    // 1046, the zeroed ones.
    BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(page.data(), out, 528);
    EXPECT_EQ(Bytes(out, out + 9), (Bytes{0x0F, 0xBD, 0xB0, 0x78, 0xC0, 0x40, 0x41, 0xB5, 0x28}));
    BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(page.data(), out, 0);
    EXPECT_EQ(Bytes(out, out + 9), Bytes(9, 0xFF));
}

// A table whose own block (the one it was read from) is marked 00: that
// block, not the main table's logical block, is selected for rewriting, and
// the search posts nothing.
TEST_F(NfcImx25, OwnMarkedBlockIsSelectedForRewriting) {
    BuildInitialized(252);
    PowerUp({{300}, {300}, {300}, {300}});
    Bytes page = PageOf(1023, 0).socket[0];
    // Byte 255 covers blocks 1020 to 1023, and its lowest two bits belong to 1020. The check bytes
    // are left as they were.
    page[255] = u8(page[255] & ~0x03);  // block 1020, read at search index 0
    // Clearing the flags first means that a flag found set afterwards can only come from the
    // search.
    for (u32 b : {1020u, 1023u}) Host().SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    Host().ClearEventLog();
    std::vector<u8> info(1024, 0);
    EXPECT_EQ(Search(page, 0, info.data()), 1);
    EXPECT_EQ(info[300], 0x0F);
    EXPECT_EQ(info[1020], 0);
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1020));
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_ERASE, 1020));
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1023));
    EXPECT_TRUE(Host().EventLog().empty());
}

// Without a debug level the scheme writes its table steps to the developer
// trace, never to the event log.
TEST_F(NfcImx25, TableStepsGoToTheDeveloperTrace) {
    BuildInitialized(252);
    sim::DebugPrint::Clear();
    PowerUp({{1023}, {}, {}, {}});
    EXPECT_TRUE(TraceHas("Mapped socket: 4  BB/PP-table 1023 blocks to: 1022 \n"));
    EXPECT_TRUE(TraceHas("Mapped socket: 4  BB/PP-table 1020 blocks to: 1019 \n"));
    u32 devBlocks[MAX_SOCKETS] = {};
    EXPECT_EQ(Scheme()->GetPreProgBlock(0, devBlocks), 1023);
    EXPECT_TRUE(TraceHas("PreProgram (BB-table) Block # 1023 \n"));
    Host().ClearEventLog();
    const Bytes page = PageOf(1023, 0).socket[0];
    EXPECT_TRUE(TraceHas("PageDataGet Blk:1023 P:0 S:2112\n"));
    // The location is in hex: block 1023 is in map byte 1023 / 4 = 255 = ff, and clearing that
    // byte's top two bits turns ff into 3f.
    EXPECT_TRUE(TraceHas("skt: 4 Tbl:1: Adding B.Blk# 1023 loc:  ff dat:3f  3\n"));
    EXPECT_TRUE(TraceHas("Added BB-TABLE in image.bin 1023 0 42 62\n"));
    Bytes marked = page;
    marked[255] = u8(marked[255] & ~0x03);  // block 1020, read at search index 0
    std::vector<u8> info(1024, 0);
    Search(marked, 0, info.data());
    // The page number is in hex as well: 3fc is block 1020, the one searched at index 0. The
    // closing 42 62 are the first two pattern bytes, B and b.
    EXPECT_TRUE(TraceHas("GMPF_NFC_BBT_ECC- Hello=>Dut:0 Page:3fc indx:0 p_size:800 A_dut:f dut:0,42 62\n"));
    EXPECT_TRUE(TraceHas("BB-Signature found in device: 4  block: 1020  index: 0\n"));
    EXPECT_TRUE(TraceHas("BBmark found: s:4 b:1020 i:0, Enabling Erase & Program for BBTABLE block.\n"));
    EXPECT_FALSE(TraceHas("ecc-"));
    EXPECT_TRUE(Host().EventLog().empty());
}

// The marker offset counts bytes while the table counts bus positions, so offset 14 on a 16-bit
// device marks position 7, as offset 7 does on an 8-bit one. Position 0 is marked in both cases.
TEST_F(NfcImx25, MarkCodesAtTheFirstPositionAndTheMarkerOffset) {
    const struct {
        u8 width;
        u32 offset;
        u32 first, atOffset;
        u16 code;
    } cases[] = {{8, 7, 0, 7, 3}, {16, 14, 0, 7, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.width));
        geometry.dataWidth = c.width;
        geometry.mainWords = c.width == 16 ? 1024 : 2048;
        geometry.spareWords = c.width == 16 ? 32 : 64;
        Host().SetSetting("Bad Block Marker Offset", c.offset);
        BuildInitialized(252);
        const u16* codes = Scheme()->GetSpecialBBmark();
        ASSERT_NE(codes, nullptr);
        for (u32 k = 0; k < 63; ++k)
            EXPECT_EQ(codes[k], (k == c.first || k == c.atOffset) ? c.code : 0) << k;
        // Entry 63 holds the end code, which leaves 0 to 62 for positions; an offset of 63 is
        // therefore refused in RefusedSettings.
        EXPECT_EQ(codes[63], 15);
        DestroyScheme();
    }
}

TEST_F(NfcImx25, RefusedSettings) {
    const struct {
        const char* what;
        std::vector<bbmtest::Partition> parts;
        u32 offset;
        u32 code;
        const char* message;
    } cases[] = {
        {"too short", {{0, 9, 11}, {900, 1023, 2}}, 0, 553, "Partition length exceeds part size."},
        {"end equal to the device size", {{0, 99, 90}, {900, 1024, 2}}, 0, 553,
         "Partition End Address exceeds device size."},
        {"last partition without an end", {{0, 99, 90}, {900, 0xFFFFFFFF, 2}}, 0, 553,
         "Partition End Address exceeds device size."},
        {"marker offset at the end code", {{0, 99, 90}, {900, 1023, 2}}, 63, 553,
         "Invalid setting for \"Bad Block Marker Offset\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetPartitions(c.parts);
        Host().SetSetting("Bad Block Marker Offset", c.offset);
        // Build stops short of Initialize, so the exception is raised inside the guarded call
        // below.
        BadBlockMgr* scheme = Build(252);
        // The count must not change: a refused setting has to be found before any block flag is
        // written.
        const u32 flagCalls = Host().SetBlockFlagCount();
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(Host().SetBlockFlagCount(), flagCalls);
        DestroyScheme();
    }
}

}  // namespace
