// Scheme 220: the partition maps, the table partition with its main table
// on the highest good block, the table pages with their sector check bytes,
// the table search of a power-up, and the layouts it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "EmptyTablePage.h"
#include "ReedSolomonEcc9.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;

class NfcTable : public bbmtest::SchemeFixture {
protected:
    // The index of the first event-log line equal to `line`; the log size
    // when there is none.
    size_t EventLogLinesAt(const std::string& line) {
        const auto& log = Host().EventLog();
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i] == line) return i;
        return log.size();
    }
    void SetUp() override {
        SetPartitions({{0, 99, 90}, {100, 899, 700}, {900, 1023, 2}});
        Host().SetSetting("BBT Enabled", 0);
    }
    BBMgr_GMPF_NFC_IMX35_BBT* Nfc() { return static_cast<BBMgr_GMPF_NFC_IMX35_BBT*>(Scheme()); }
    Bytes TablePage(u32 block, int socket = 0) {
        auto window = ImageWindow(0, 1024);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, 0, mode, data, window->info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        return Bytes(data[socket], data[socket] + PageBytes());
    }
    // The engine's table search over the pages given per search index.
    int Search(const std::vector<Bytes>& pages, u8* info) {
        Scheme()->BB_InitialHandleBBMark();
        for (int i = 0; i < 4; ++i) {
            std::vector<u16> words(PageBytes(), 0xFFFF);
            if (!pages[i].empty())
                for (size_t k = 0; k < words.size(); ++k) words[k] = pages[i][k];
            u16* data[MAX_SOCKETS] = {words.data(), words.data(), words.data(), words.data()};
            Scheme()->BB_TableAnalyzeResult(i, data);
        }
        return Scheme()->BB_GetBadBlockInfo(info);
    }
};

TEST_F(NfcTable, MapsPartitionsAndTheMainTable) {
    const struct {
        const char* what;
        std::vector<u32> bad;
        std::vector<std::pair<u32, u32>> map;  // logical, device
    } cases[] = {
        {"skips in partition 0, main table below two bad blocks",
         {5, 6, 1022, 1023},
         {{4, 4}, {5, 7}, {99, 101}, {100, 100}, {1021, 1021}, {1023, 1021}}},
        {"main table below four bad blocks", {1020, 1021, 1022, 1023}, {{1023, 1019}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        BuildInitialized(220);
        Host().ClearEventLog();
        PowerUp({c.bad, {}, {}, {}});
        for (auto m : c.map) EXPECT_EQ(Translate(m.first)[0], m.second) << m.first;
    }
}

TEST_F(NfcTable, ExampleLineForTheMovedMainTable) {
    BuildInitialized(220);
    Host().ClearEventLog();
    PowerUp({{5, 6, 1022, 1023}, {}, {}, {}});
    EXPECT_EQ(Translate(1023)[0], 1021u);
    EXPECT_EQ(EventLogLines("Mapped socket: 4  BB/PP-table blocks to: 1021 "), 1);
}

// The mirror stays on D - 2 and is written only where the table
// partition's Length selects that block. Then a socket on which it is bad,
// or on which the main table would land on it too (D - 1 bad, D - 2 good),
// cannot hold both tables and is failed with its own line; the others go
// on. With Length 1 only D - 1 is written, and the main table goes to the
// highest good block, D - 2 included. The same holds for the scheme with the
// Hamming check code.
TEST_F(NfcTable, MirrorBlockFailsASocketOnlyWhereTheMirrorIsWritten) {
    const struct {
        u32 length;
        std::vector<u32> bad;
        u32 mainTable;     // device block of logical 1023
        const char* line;  // of the failed socket; null: served
    } cases[] = {
        {2, {5, 6, 1022, 1023}, 1021, "Mirror table block 1022 is bad on DUT4"},
        {2, {1022}, 1023, "Mirror table block 1022 is bad on DUT4"},
        {2, {1023}, 1022, "Main and mirror table would share block 1022 on DUT4"},
        {1, {1022, 1023}, 1021, nullptr},
        {1, {1023}, 1022, nullptr},
        {1, {1022}, 1023, nullptr},
    };
    for (u32 id : {220u, 234u})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << id << " length " << c.length << " bad " << c.bad.back());
            SetPartitions({{0, 99, 90}, {100, 899, 700}, {900, 1023, c.length}});
            Host().ResetSockets();
            BuildInitialized(id);
            EXPECT_EQ(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1022), c.length >= 2);
            Host().ClearEventLog();
            const size_t before = Host().SocketFailReports().size();
            PowerUp({c.bad, {}, {}, {}});
            EXPECT_EQ(Translate(1023)[0], c.mainTable);
            EXPECT_EQ(EventLogLinesWith("Too many bad"), 0);
            if (!c.line) {
                EXPECT_EQ(Host().SocketFailReports().size(), before);
                continue;
            }
            ASSERT_EQ(Host().SocketFailReports().size(), before + 1);
            EXPECT_EQ(Host().SocketFailReports().back().mask, 0x1);
            EXPECT_EQ(Host().SocketFailReports().back().address, 0u);
            EXPECT_EQ(Host().SocketFailReports().back().detail, 1u);
            EXPECT_EQ(EventLogLines(c.line), 1);
        }
}

TEST_F(NfcTable, SingleBlockTablePartitionFailsEverySocket) {
    SetPartitions({{0, 99, 90}, {1023, 1023, 1}});
    BuildInitialized(220);
    Host().ClearEventLog();
    const size_t before = Host().SocketFailReports().size();
    PowerUp({{}, {}, {}, {}});
    EXPECT_EQ(Host().SocketFailReports().size(), before + 4);
    EXPECT_EQ(EventLogLines("Too many bad (0) blocks in partition 1 on DUT4"), 1);
}

// Every block of the table partition (1020..1023) bad: the main table goes
// on below its Start, to 1019, where that is no data block of partition 1;
// onto partition 1's data it fails the socket with its own line.
TEST_F(NfcTable, MainTableBelowAnAllBadTablePartitionFailsOnlyOnData) {
    for (u32 length : {920u, 900u}) {
        SCOPED_TRACE(length);
        SetPartitions({{0, 99, 90}, {100, 1019, length}, {1020, 1023, 1}});
        Host().ResetSockets();
        BuildInitialized(220);
        Host().ClearEventLog();
        const size_t before = Host().SocketFailReports().size();
        PowerUp({{1020, 1021, 1022, 1023}, {}, {}, {}});
        EXPECT_EQ(EventLogLinesWith("Too many bad"), 0);
        if (length == 900) {
            EXPECT_EQ(Host().SocketFailReports().size(), before);
            EXPECT_EQ(Translate(1023)[0], 1019u);
            continue;
        }
        ASSERT_EQ(Host().SocketFailReports().size(), before + 1);
        EXPECT_EQ(Host().SocketFailReports().back().detail, 1u);
        EXPECT_EQ(EventLogLines("No free good block for table block 1023 on DUT4"), 1);
    }
}

// Image data of the table partition keeps its own numbers: a socket on
// which such a block is bad is failed at power-up, before anything is
// written over its mark; a bad block the partition does not program is no
// concern.
TEST_F(NfcTable, TablePartitionDataOnABadBlockFailsItsSocket) {
    SetPartitions({{0, 99, 90}, {100, 899, 700}, {1018, 1023, 4}});
    BuildInitialized(220);
    Host().ClearEventLog();
    const size_t before = Host().SocketFailReports().size();
    PowerUp({{1021}, {1019}, {}, {}});
    ASSERT_EQ(Host().SocketFailReports().size(), before + 1);
    EXPECT_EQ(Host().SocketFailReports().back().mask, 0x1);
    EXPECT_EQ(EventLogLines("Image block 1021 has no free good block on DUT4"), 1);
}

// The table's map holds 4,096 blocks: a device of 8,192 blocks is served,
// and only a socket with a bad block past the map is failed. The same holds
// for the scheme that places four table blocks.
TEST_F(NfcTable, LargerDeviceFailsOnlyASocketWithBadBlocksPastTheMap) {
    geometry.devBlocks = geometry.imgBlocks = 8192;
    for (u32 id : {220u, 252u}) {
        SCOPED_TRACE(id);
        SetPartitions({{0, 99, 90}, {100, 8187, 700}, {8188, 8191, 2}});
        Host().ResetSockets();
        BuildInitialized(id);
        Host().ClearEventLog();
        const size_t before = Host().SocketFailReports().size();
        PowerUp({{5000}, {300}, {}, {}});
        ASSERT_EQ(Host().SocketFailReports().size(), before + 1);
        EXPECT_EQ(Host().SocketFailReports().back().mask, 0x1);
        EXPECT_EQ(EventLogLines("1 bad blocks lie beyond the table's map on DUT4"), 1);
        auto window = ImageWindow(8188, 4);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(8191, 0, mode, data, window->info);
        ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        EXPECT_EQ(data[1][75], 0xFC);  // block 300
        EXPECT_EQ(0, std::memcmp(&data[1][512], "Bbt0", 4));
        // A job that writes neither table page fails no socket for it.
        Host().ResetSockets();
        BuildInitialized(id);
        Host().SetBlockFlag(BLOCK_FLAG_PROGRAM, 8191, 0);
        Host().SetBlockFlag(BLOCK_FLAG_PROGRAM, 8190, 0);
        const size_t served = Host().SocketFailReports().size();
        PowerUp({{5000}, {300}, {}, {}});
        EXPECT_EQ(Host().SocketFailReports().size(), served);
    }
}

TEST_F(NfcTable, BbtEnabledOneSkipMapsTheLastPartition) {
    Host().SetSetting("BBT Enabled", 1);
    BuildInitialized(220);
    PowerUp({{5, 6, 1022, 1023}, {}, {}, {}});
    EXPECT_EQ(Translate(5)[0], 7u);
    // By the skip rule 1021 stays; 1022 and 1023 fall past the device end.
    EXPECT_EQ(Translate(1021)[0], 1021u);
    EXPECT_GE(Translate(1022)[0], 1024u);
    auto window = ImageWindow(0, 1024);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[MAX_SOCKETS] = {};
    Scheme()->PageDataGet(1023, 0, mode, data, window->info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
}

TEST_F(NfcTable, TablePages) {
    BuildInitialized(220);
    PowerUp({{}, {9, 1023 - 1}, {}, {}});
    Bytes main = TablePage(1023), mirror = TablePage(1022);
    EXPECT_EQ(main, bbmtest::EmptyTablePage(PageBytes(), false));
    EXPECT_EQ(mirror, bbmtest::EmptyTablePage(PageBytes(), true));
}

TEST_F(NfcTable, TablePageMarksTheSocketsBadBlocks) {
    BuildInitialized(220);
    PowerUp({{9, 1021}, {}, {}, {}});
    Bytes page = TablePage(1023);
    EXPECT_EQ(page[2], 0xF3);
    EXPECT_EQ(page[255], 0xF3);  // block 1021: pair 1
    u8 check[9];
    ReedSolomonEcc9::Encode(page.data(), check);
    EXPECT_EQ(Bytes(page.begin() + 519, page.begin() + 528), Bytes(check, check + 9));
    EXPECT_EQ(Bytes(page.begin() + 1047, page.begin() + 1056), Bytes(9, 0xFF));
}

TEST_F(NfcTable, SecondPowerUpFindsTheTablesAgain) {
    BuildInitialized(220);
    PowerUp({{9, 300}, {9, 300}, {9, 300}, {9, 300}});
    const Bytes written = TablePage(1023);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<u8> info(1024, 0);
        EXPECT_EQ(Search({{}, {}, {}, written}, info.data()), 1);
        EXPECT_EQ(info[9], 0x0F);
        EXPECT_EQ(info[300], 0x0F);
        EXPECT_EQ(info[10], 0);
    }
    // Devices erased since: found-table state of the earlier power-up is gone.
    std::vector<u8> info(1024, 0);
    EXPECT_EQ(Search({{}, {}, {}, {}}, info.data()), 0);
}

TEST_F(NfcTable, TableBlockMarkedInItsOwnTableIsRewrittenAtEveryDebugLevel) {
    for (u32 level : {0u, 1u}) {
        Host().ResetSockets();
        Host().SetSetting("Debug Messages in Eventlog", level);
        BuildInitialized(220);
        PowerUp({{1020}, {1020}, {1020}, {1020}});
        Bytes page = TablePage(1023);
        page[255] = u8(page[255] & 0x3F);  // block 1023 marked 00 in its own table
        Host().SetBlockFlag(BLOCK_FLAG_PROGRAM, 1023, 0);
        std::vector<u8> info(1024, 0);
        Search({{}, {}, {}, page}, info.data());
        EXPECT_EQ(info[1023], 0) << level;
        EXPECT_EQ(info[1020], 0x0F) << level;
        EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1023)) << level;
        EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_ERASE, 1023)) << level;
    }
}

// The optional lines of the table pages and the table search, by debug
// level: none at 0; the check-code self-test and the second sector's check
// bytes from 1; each added block, the first sector's check bytes and each
// page read from 2; the search line for every index from 3.
TEST_F(NfcTable, OptionalLinesFollowTheDebugLevel) {
    const std::string sanity = "ecc-SanityChk C8 7C A1 AC F5 D9 62 B7 EB";
    const std::string sector1 = "ecc-tbl1Check FF FF FF FF FF FF FF FF FF";
    const std::string added = "Dut: 4 Tbl:1: Adding B.Blk#    9 loc:   2 dat:f3  1";
    const std::string hello = "GMPF_NFC_BBT_ECC- Hello=>Dut:0 Page:3fd indx:1 p_size:800 A_dut:f dut:0,42 62";
    const std::string search = "GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#1 Blk#:3fd Psize:800";
    for (u32 level : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(level);
        Host().ResetSockets();
        Host().SetSetting("Debug Messages in Eventlog", level);
        BuildInitialized(220);
        PowerUp({{9}, {}, {}, {}});
        Host().ClearEventLog();
        const Bytes page = TablePage(1023);
        EXPECT_EQ(EventLogLines(sanity), level >= 1 ? 4 : 0);  // one per socket
        EXPECT_EQ(EventLogLines(sector1), level >= 1 ? 4 : 0);
        EXPECT_EQ(EventLogLines(added), level >= 2 ? 1 : 0);
        char sector0[80];
        std::snprintf(sector0, sizeof sector0, "ecc-tbl0Check %X %X %X %X %X %X %X %X %X", page[519], page[520],
                      page[521], page[522], page[523], page[524], page[525], page[526], page[527]);
        EXPECT_EQ(EventLogLines(sector0), level >= 2 ? 1 : 0);
        int block = 0, at = 0;
        Scheme()->BB_TableQueryPage(1, block, at);
        std::vector<u8> info(1024, 0);
        Search({{}, page, {}, {}}, info.data());
        EXPECT_EQ(EventLogLines(hello), level >= 2 ? 1 : 0);
        EXPECT_EQ(EventLogLines(search), level >= 3 ? 1 : 0);
    }
}

// Every power-up posts the partition table of each active socket (index 3
// first) and where each socket's bad blocks are mapped; the scheme that
// places four table blocks posts neither.
TEST_F(NfcTable, PowerUpPostsThePartitionTableAndTheMappedBlocks) {
    for (u32 id : {220u, 257u, 252u}) {
        SCOPED_TRACE(id);
        BuildInitialized(id);
        Host().ClearEventLog();
        PowerUp({{5, 6}, {}, {}, {}});
        const bool posts = id != 252;
        EXPECT_EQ(EventLogLines("Skt P StartB EndB Size BB"), posts ? 4 : 0);
        EXPECT_EQ(EventLogLines("  4 0    0   99   90    2"), posts ? 1 : 0);
        EXPECT_EQ(EventLogLines("  1 2  900 1023    2    0"), posts ? 1 : 0);
        EXPECT_EQ(EventLogLines("SKT:4, Blocks mapped 5 --> 7"), posts ? 1 : 0);
        if (posts) {
            EXPECT_LT(EventLogLinesAt("  1 2  900 1023    2    0"), EventLogLinesAt("  4 0    0   99   90    2"));
        }
    }
}

TEST_F(NfcTable, RefusedSettings) {
    const struct {
        const char* what;
        std::vector<bbmtest::Partition> parts;
        u32 bbt;
        const char* message;
    } cases[] = {
        {"end equal to the device size", {{0, 99, 90}, {900, 1024, 2}}, 0,
         "Partition End Address exceeds device size."},
        {"no partition", {}, 0, "No partition is defined."},
        {"last partition without an end", {{0, 99, 90}, {900, 0xFFFFFFFF, 2}}, 0,
         "Partition End Address exceeds device size."},
        {"ordinary last partition without an end", {{0, 99, 90}, {900, 0xFFFFFFFF, 2}}, 1,
         "Partition End Address exceeds device size."},
        {"partition 2 without partition 1", {{0xFFFFFFFF, 0xFFFFFFFF, 0}, {100, 200, 2}}, 0, "Partition overlap."},
        {"too short", {{0, 9, 11}}, 0, "Partition length exceeds partition size."},
        {"BBT Enabled 2", {{0, 99, 90}, {900, 1023, 2}}, 2, "Invalid setting for \"BBT Enabled\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetPartitions(c.parts);
        Host().SetSetting("BBT Enabled", c.bbt);
        BadBlockMgr* scheme = Build(220);
        const u32 flagCalls = Host().SetBlockFlagCount();
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(Host().SetBlockFlagCount(), flagCalls);
        DestroyScheme();
    }
}

// The mark-code list of 220, 257 and 173: word 5 alone on 8-bit devices
// with 512-byte main areas (word 0 only where the marker offset names it),
// word 0 on larger pages.
TEST_F(NfcTable, MarkCodesFollowThePageSize) {
    const struct {
        u32 id, mainWords, spareWords;
        bool offsetZero;  // "Special BB Mark Valid" 1 with offset 0
        u16 word0, word5;
    } cases[] = {
        {220, 512, 16, false, 0, 3}, {257, 512, 16, false, 0, 3}, {173, 512, 16, false, 0, 3},
        {220, 512, 16, true, 3, 3},  {220, 2048, 64, false, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.mainWords << " " << c.offsetZero);
        geometry.mainWords = c.mainWords;
        geometry.spareWords = c.spareWords;
        Host().SetSetting("BBT Enabled", 1);
        if (c.offsetZero) {
            Host().SetSetting("Special BB Mark Valid", 1);
            Host().SetSetting("Bad Block Marker Offset", 0);
        } else {
            Host().RemoveSetting("Special BB Mark Valid");
            Host().RemoveSetting("Bad Block Marker Offset");
        }
        BuildInitialized(c.id);
        const u16* codes = Scheme()->GetSpecialBBmark();
        ASSERT_NE(codes, nullptr);
        EXPECT_EQ(codes[0], c.word0);
        EXPECT_EQ(codes[5], c.word5);
        EXPECT_EQ(codes[63], 15);
        DestroyScheme();
    }
}

TEST_F(NfcTable, MarkerOffsetAtTheEndCodeIsRefused) {
    Host().SetSetting("Special BB Mark Valid", 1);
    Host().SetSetting("Bad Block Marker Offset", 63);
    BadBlockMgr* scheme = Build(220);
    EXPECT_EQ(Raised([&] { scheme->Initialize(); }).code, 553u);
}

}  // namespace
