// Schemes 173 and 270: every partition skip-mapped, the table block on the
// last partition's highest good block, the image's table page rewritten per
// socket with the spare-area Hamming codes, the table search and the
// settings it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "BBMgr_GMPF_NFC_IMX_ECC_BBT.h"
#include "Mx31NfcHamming.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;

const u8 kImagePattern[6] = {'B', 'b', 't', '0', 0x01, 0xFF};

class NfcImxEcc : public bbmtest::SchemeFixture {
protected:
    void SetUp() override { SetPartitions({{0, 99, 90}, {100, 899, 700}, {1000, 1023, 24}}); }
    // Page 0 of image block 1023 as the scheme hands it to socket `socket`;
    // the image's page opens with `opening`.
    Bytes TablePage(int socket = 0, const u8* opening = kImagePattern) {
        const u32 top = geometry.devBlocks - 1;
        auto window = ImageWindow(top, 1);
        std::memcpy(window->bytes.data(), opening, 6);
        image.assign(window->bytes.begin(), window->bytes.begin() + PageBytes());
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(top, 0, mode, data, window->info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        return Bytes(data[socket], data[socket] + PageBytes());
    }
    int Search(const Bytes& page, int index, u8* info) {
        Scheme()->BB_InitialHandleBBMark();
        std::vector<u16> words(PageBytes(), 0xFFFF);
        for (size_t k = 0; k < page.size(); ++k) words[k] = page[k];
        u16* data[MAX_SOCKETS] = {words.data(), words.data(), words.data(), words.data()};
        u16* erased[MAX_SOCKETS] = {};
        for (int i = 0; i < 4; ++i) Scheme()->BB_TableAnalyzeResult(i, i == index ? data : erased);
        return Scheme()->BB_GetBadBlockInfo(info);
    }
    size_t FailsAfterPowerUp(const bbmtest::BadBlocks& bad) {
        const size_t before = Host().SocketFailReports().size();
        PowerUp(bad);
        return Host().SocketFailReports().size() - before;
    }
    Bytes image;
};

TEST_F(NfcImxEcc, HammingCodeOfTheMapAndThePattern) {
    Bytes data(512, 0xFF);
    EXPECT_EQ(make_ecc_512byte(data.data()), 0xFFFFFFu);
    data[0] = 0xFE;
    EXPECT_EQ(make_ecc_512byte(data.data()), 0xAAAAAAu);
    EXPECT_EQ(make_ecc_3byte(reinterpret_cast<const u8*>("Bbt")), 0x1AAu);
}

TEST_F(NfcImxEcc, TablePageFromTheImagesPage) {
    const struct {
        const char* what;
        std::vector<u32> bad;
        std::vector<std::pair<u32, u8>> map;  // page byte, value
        u8 dataCode[3];                       // bytes 518..520
    } cases[] = {
        {"empty map", {}, {}, {0xFF, 0xFF, 0xFF}},
        {"bad block 9", {9}, {{2, 0xF3}}, {0xFF, 0xFF, 0xFC}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        BuildInitialized(173);
        PowerUp({c.bad, {}, {}, {}});
        const Bytes page = TablePage();
        Bytes expected = image;
        std::memset(expected.data(), 0xFF, 512);
        for (auto m : c.map) expected[m.first] = m.second;
        const u8 fields[11] = {'B', 'b', 't', '0', 0x01, 0xFF, c.dataCode[0], c.dataCode[1], c.dataCode[2], 0xAA, 0x01};
        std::memcpy(&expected[512], fields, 11);
        EXPECT_EQ(page, expected);
    }
}

// On a 16-bit device the table sits a quarter into the 1024-word main area
// (byte 256), and the codes are those of the page after its byte pairs are
// exchanged; they themselves stand unexchanged.
TEST_F(NfcImxEcc, SixteenBitPageHasItsPairsExchangedBeforeTheCodes) {
    geometry.dataWidth = 16;
    geometry.mainWords = 1024;
    geometry.spareWords = 32;
    BuildInitialized(173);
    PowerUp({{9}, {}, {}, {}});
    const Bytes page = TablePage();
    Bytes expected = image;
    std::memset(expected.data(), 0xFF, 256);
    expected[2] = 0xF3;
    const u8 fields[6] = {'B', 'b', 't', '0', 0x01, 0xFF};
    std::memcpy(&expected[256], fields, 6);
    for (size_t i = 0; i + 1 < expected.size(); i += 2) std::swap(expected[i], expected[i + 1]);
    const u32 data = make_ecc_512byte(expected.data()), pattern = make_ecc_3byte(&expected[256]);
    const u8 codes[5] = {u8(data), u8(data >> 8), u8(data >> 16), u8(pattern), u8(pattern >> 8)};
    std::memcpy(&expected[262], codes, 5);
    EXPECT_EQ(page, expected);
    EXPECT_EQ(page[3], 0xF3);
}

TEST_F(NfcImxEcc, EachSocketGetsItsOwnMap) {
    Host().SetSocketActive(3, false);
    BuildInitialized(173);
    PowerUp({{}, {1023}, {}, {}});
    EXPECT_EQ(TablePage(0)[255], 0xFF);
    EXPECT_EQ(TablePage(1)[255], 0x3F);
    EXPECT_EQ(TablePage(3)[512], 'B');  // an inactive socket's page is built too
}

TEST_F(NfcImxEcc, ImageWithoutTheTablePageStopsTheProgramming) {
    BuildInitialized(173);
    PowerUp({{}, {}, {}, {}});
    Host().ClearEventLog();
    const u8 other[6] = {'B', 'b', 't', '1', 0x01, 0xFF};
    sim::HostException e = Raised([&] { TablePage(0, other); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "Bbt0 Signature not found in image.bin");
    EXPECT_EQ(EventLogLines("BB-TABLE not found in image.bin - 0"), 1);
}

// The last partition's data blocks skip bad blocks like the others'; the
// table (logical 1023) goes to the partition's highest good block.
TEST_F(NfcImxEcc, LastPartitionIsSkipMapped) {
    const struct {
        const char* what;
        u32 length;
        std::vector<u32> bad;
        std::vector<std::pair<u32, u32>> map;  // logical, device
    } cases[] = {
        {"bad block in the data", 20, {5, 1001}, {{5, 6}, {1000, 1000}, {1001, 1002}, {1019, 1020}, {1023, 1023}}},
        {"table below a bad top block", 20, {1023}, {{1019, 1019}, {1023, 1022}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        SetPartitions({{0, 99, 90}, {100, 899, 700}, {1000, 1023, c.length}});
        BuildInitialized(173);
        Host().ClearEventLog();
        EXPECT_EQ(FailsAfterPowerUp({c.bad, {}, {}, {}}), 0u);
        for (auto m : c.map) EXPECT_EQ(Translate(m.first)[0], m.second) << m.first;
    }
    EXPECT_EQ(EventLogLines("Mapped socket: 4  BB/PP-table blocks to: 1022 "), 1);
    EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1019));
    EXPECT_FALSE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1020));
}

// A table that would land on the block of one of the partition's data
// blocks fails the socket when the table is written, not otherwise.
TEST_F(NfcImxEcc, TableSharingADataBlockFailsTheSocket) {
    for (bool tableSelected : {false, true}) {
        SCOPED_TRACE(tableSelected);
        Host().ResetSockets();
        SetPartitions({{0, 99, 90}, {1000, 1023, 23}});
        BuildInitialized(173);
        Host().SetBlockFlag(BLOCK_FLAG_PROGRAM, 1023, tableSelected);
        EXPECT_EQ(FailsAfterPowerUp({{1010}, {}, {}, {}}), tableSelected ? 1u : 0u);
        EXPECT_EQ(Translate(1022)[0], 1023u);
    }
}

TEST_F(NfcImxEcc, SingleBlockLastPartitionFailsEverySocket) {
    SetPartitions({{0, 99, 90}, {1023, 1023, 1}});
    BuildInitialized(173);
    Host().ClearEventLog();
    EXPECT_EQ(FailsAfterPowerUp({{}, {}, {}, {}}), 4u);
    EXPECT_EQ(EventLogLines("Too many bad (0) blocks in partition 1 on DUT4"), 1);
}

TEST_F(NfcImxEcc, SearchFindsTheTableAtTheMapsEnd) {
    BuildInitialized(173);
    PowerUp({{9, 300}, {9, 300}, {9, 300}, {9, 300}});
    const Bytes written = TablePage();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<u8> info(1024, 0);
        EXPECT_EQ(Search(written, 3, info.data()), 1);
        EXPECT_EQ(info[9], 0x0F);
        EXPECT_EQ(info[300], 0x0F);
        EXPECT_EQ(info[10], 0);
    }
    std::vector<u8> info(1024, 0);
    EXPECT_EQ(Search(Bytes(PageBytes(), 0xFF), 3, info.data()), 0);
}

// A table read from a device that marks its own block 00: the block is not
// taken as bad and the table block is selected for rewriting, whatever the
// debug level (which only decides the line).
TEST_F(NfcImxEcc, OwnMarkedTableBlockIsRewrittenAtEveryDebugLevel) {
    for (u32 level : {0u, 1u, 2u}) {
        SCOPED_TRACE(level);
        Host().ResetSockets();
        Host().SetSetting("Debug Messages in Eventlog", level);
        BuildInitialized(173);
        PowerUp({{}, {}, {}, {}});
        Bytes page = TablePage();
        page[255] = u8(page[255] & 0x3F);  // block 1023, read at search index 3
        Host().SetBlockFlag(BLOCK_FLAG_PROGRAM, 1023, 0);
        Host().SetBlockFlag(BLOCK_FLAG_ERASE, 1023, 0);
        Host().ClearEventLog();
        std::vector<u8> info(1024, 0);
        Search(page, 3, info.data());
        EXPECT_EQ(info[1023], 0);
        EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 1023));
        EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_ERASE, 1023));
        EXPECT_EQ(EventLogLinesWith("Enabling Erase & Program for BBTABLE block."), level ? 4 : 0);
    }
}

// A Length beyond its partition's range is taken: the block past the End
// keeps its own number. A socket fails only where that block is bad or is
// already the device block of another data block.
TEST_F(NfcImxEcc, DataPastThePartitionEndKeepsItsOwnNumber) {
    const struct {
        const char* what;
        bbmtest::BadBlocks bad;
        u8 failed;  // socket mask
    } cases[] = {
        {"no bad block", {}, 0},
        {"bad block 5 pushes logical 9 onto block 10", {{5}}, 0x1},
        {"block 10 itself bad on socket index 1", {{}, {10}}, 0x2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetPartitions({{0, 9, 11}, {900, 1023, 2}});
        Host().ResetSockets();
        BuildInitialized(173);
        EXPECT_TRUE(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, 10));
        Host().ClearEventLog();
        const size_t before = Host().SocketFailReports().size();
        PowerUp(c.bad);
        const auto device = Translate(10);
        for (int s = 0; s < MAX_SOCKETS; ++s) EXPECT_EQ(device[s], 10u) << s;
        if (!c.failed) {
            EXPECT_EQ(Host().SocketFailReports().size(), before);
            continue;
        }
        ASSERT_EQ(Host().SocketFailReports().size(), before + 1);
        EXPECT_EQ(Host().SocketFailReports().back().mask, c.failed);
        EXPECT_EQ(Host().SocketFailReports().back().detail, 1u);
        EXPECT_EQ(EventLogLines(c.failed == 1 ? "Image block 10 has no free good block on DUT4"
                                              : "Image block 10 has no free good block on DUT3"),
                  1);
    }
}

// The map holds 2,048 blocks (a quarter of the 2048-byte main area, four
// blocks a byte). A larger device is served; only a socket with a bad block
// past the map fails, and only where the table is written. Reading a table
// back takes the map's bytes alone, never the pattern and codes behind it.
TEST_F(NfcImxEcc, LargerDeviceFailsOnlyASocketWithBadBlocksPastTheMap) {
    geometry.devBlocks = geometry.imgBlocks = 4096;
    for (bool tableSelected : {true, false}) {
        SCOPED_TRACE(tableSelected);
        Host().ResetSockets();
        SetPartitions({{0, 99, 90}, {100, 3999, 700}, {4000, 4095, 96}});
        BuildInitialized(173);
        Host().SetBlockFlag(BLOCK_FLAG_PROGRAM, 4095, tableSelected);
        Host().ClearEventLog();
        const size_t before = Host().SocketFailReports().size();
        PowerUp({{5, 2047}, {3000}, {}, {}});
        if (!tableSelected) {
            EXPECT_EQ(Host().SocketFailReports().size(), before);
            continue;
        }
        ASSERT_EQ(Host().SocketFailReports().size(), before + 1);
        EXPECT_EQ(Host().SocketFailReports().back().mask, 0x2);
        EXPECT_EQ(EventLogLines("1 bad blocks lie beyond the table's map on DUT3"), 1);
        const Bytes page = TablePage(0);
        EXPECT_EQ(page[1], 0xF3);    // block 5
        EXPECT_EQ(page[511], 0x3F);  // block 2047, the map's last
        EXPECT_EQ(Bytes(page.begin() + 512, page.begin() + 518), Bytes(kImagePattern, kImagePattern + 6));
        std::vector<u8> info(4096, 0);
        EXPECT_EQ(Search(page, 3, info.data()), 1);
        EXPECT_EQ(info[5], 0x0D);  // the failed socket index 1 is not read
        EXPECT_EQ(info[2047], 0x0D);
        for (u32 b = 2048; b < 4096; ++b) ASSERT_EQ(info[b], 0) << b;
    }
}

TEST_F(NfcImxEcc, RefusedSettings) {
    const struct {
        const char* what;
        std::vector<bbmtest::Partition> parts;
        const char* message;
    } cases[] = {
        {"end equal to the device size", {{0, 99, 90}, {900, 1024, 2}}, "Partition End Address exceeds device size."},
        {"start beyond the end", {{0, 99, 90}, {900, 800, 2}}, "Partition Start address exceeds end address."},
        {"partitions 2 and 3 alike", {{0, 99, 90}, {100, 200, 2}, {100, 200, 2}}, "Partition overlap."},
        {"a used partition after an unused one", {{0, 99, 90}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {900, 1023, 2}},
         "Partition overlap."},
        {"no partition", {}, "No partition is defined."},
        {"last partition without an end", {{0, 99, 90}, {900, 0xFFFFFFFF, 2}},
         "Partition End Address exceeds device size."},
        // Found by the scheme fuzz target: a Length of nearly 2^32 walked the
        // program flags four billion blocks past the device.
        {"data past the device end", {{0, 99, 90}, {900, 1000, 0xFFFFFFF0u}}, "Partition Length is invalid value."},
        {"data just past the device end", {{0, 99, 90}, {900, 1000, 125}}, "Partition Length is invalid value."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetPartitions(c.parts);
        BadBlockMgr* scheme = Build(173);
        const u32 flagCalls = Host().SetBlockFlagCount();
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(Host().SetBlockFlagCount(), flagCalls);
        DestroyScheme();
    }
}

TEST_F(NfcImxEcc, Id270BuildsTheSameScheme) {
    BuildInitialized(270);
    EXPECT_NE(dynamic_cast<BBMgr_GMPF_NFC_IMX_ECC_BBT*>(Scheme()), nullptr);
    PowerUp({{}, {}, {}, {}});
    EXPECT_EQ(TablePage()[521], 0xAA);
}

}  // namespace
