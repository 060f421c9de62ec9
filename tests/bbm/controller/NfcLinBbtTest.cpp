// Scheme 160: the partition maps, the table page in page 0 of the last used
// partition's blocks, its map, pattern and check bytes, the committed
// selection, the mark codes and the layouts it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BBMgr_NFC_GMPF_LinBBT.h"
#include "ReedSolomonEcc9.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;
constexpr u32 kId = 160;

class NfcLinBbt : public bbmtest::SchemeFixture {
protected:
    void SetUp() override { SetPartitions({{0, 99, 90}, {100, 899, 700}, {900, 1023, 2}}); }
    struct Page {
        BadBlockMgr::DATA_MODE_E mode;
        Bytes bytes[MAX_SOCKETS];
    };
    Page PageGet(u32 block, u32 page) {
        auto window = ImageWindow(0, 1024);
        Page got{};
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, got.mode, data, window->info);
        for (int s = 0; s < MAX_SOCKETS; ++s)
            if (data[s]) got.bytes[s] = Bytes(data[s], data[s] + PageBytes());
        return got;
    }
    Bytes TablePage(u32 block, int socket) {
        Page got = PageGet(block, 0);
        EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        return got.bytes[socket];
    }
    static bool IsImagePage(const Bytes& page, u32 block, u32 p) {
        const auto tag = PagePattern(block, p);
        return page.size() >= 4 && std::equal(tag.begin(), tag.end(), page.begin());
    }
};

TEST_F(NfcLinBbt, TablePageMapPatternAndCheckBytes) {
    BuildInitialized(kId);
    PowerUp({{1, 2, 3, 4, 5, 6, 7, 9, 13, 1023}, {}, {}, {}});

    const Bytes marked = TablePage(900, 0);
    EXPECT_EQ(Bytes(marked.begin(), marked.begin() + 4), (Bytes{0x03, 0x00, 0xF3, 0xF3}));
    EXPECT_EQ(marked[255], 0x3F);
    for (u32 i = 4; i < 512; ++i) EXPECT_EQ(marked[i], i == 255 ? 0x3F : 0xFF) << i;
    u8 check[9];
    ReedSolomonEcc9::Encode(marked.data(), check);
    EXPECT_EQ(Bytes(marked.begin() + 519, marked.begin() + 528), Bytes(check, check + 9));

    // No bad blocks: the empty main table's own vector.
    const Bytes empty = TablePage(900, 1);
    EXPECT_EQ(Bytes(empty.begin() + 512, empty.begin() + 528),
              (Bytes{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
    EXPECT_EQ(Bytes(empty.begin(), empty.begin() + 512), Bytes(512, 0xFF));
    EXPECT_EQ(Bytes(empty.begin() + 528, empty.end()), Bytes(PageBytes() - 528, 0xFF));
}

TEST_F(NfcLinBbt, TablePageHoldsOnlyTheListedBlocks) {
    // 21 bad blocks with 20 allowed: the socket fails, and its list (and
    // so its map) keeps the lowest 20.
    std::vector<u32> bad;
    for (u32 b = 1; b <= 21; ++b) bad.push_back(100 + b);
    BuildInitialized(kId);
    Host().ClearEventLog();
    PowerUp({bad, {}, {}, {}});
    EXPECT_EQ(EventLogLinesWith("To many bad blocks on Skt4"), 1);
    const Bytes page = TablePage(900, 0);
    // Blocks 101..120: byte 25 pairs 1-3, bytes 26-29, byte 30 pair 0;
    // block 121, the 21st, stays good.
    EXPECT_EQ(page[25], 0x03);
    for (u32 i = 26; i < 30; ++i) EXPECT_EQ(page[i], 0x00) << i;
    EXPECT_EQ(page[30], 0xFC);
}

TEST_F(NfcLinBbt, WhichPagesCarryTheTable) {
    const struct {
        const char* what;
        std::vector<bbmtest::Partition> parts;
        std::vector<u32> tableBlocks, imageBlocks;  // page 0 of each
    } cases[] = {
        {"three partitions: the last one's blocks", {{0, 99, 90}, {100, 899, 700}, {900, 1023, 2}},
         {900, 901, 1023}, {0, 899}},
        {"a single partition: none", {{0, 1023, 1000}}, {}, {0, 999, 1023}},
        {"two partitions with a gap: from the second one's Start", {{0, 99, 90}, {200, 299, 90}}, {200, 1023},
         {0, 199}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetPartitions(c.parts);
        BuildInitialized(kId);
        PowerUp({{}, {}, {}, {}});
        for (u32 b : c.tableBlocks) {
            Page got = PageGet(b, 0);
            EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SOCKET) << b;
            for (int s = 0; s < MAX_SOCKETS; ++s)
                EXPECT_EQ(Bytes(got.bytes[s].begin() + 512, got.bytes[s].begin() + 516), (Bytes{'B', 'b', 't', '0'}));
            EXPECT_TRUE(IsImagePage(PageGet(b, 1).bytes[0], b, 1)) << b;
        }
        for (u32 b : c.imageBlocks) {
            Page got = PageGet(b, 0);
            EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_SHARED) << b;
            EXPECT_TRUE(IsImagePage(got.bytes[0], b, 0)) << b;
        }
    }
}

TEST_F(NfcLinBbt, ReadReturnsTheImagePageNotTheTable) {
    BuildInitialized(kId);
    PowerUp({{}, {}, {}, {}});
    auto window = ImageWindow(0, 1024);
    u8* data = nullptr;
    Scheme()->PageDataGetRead(900, 0, data, window->info);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(IsImagePage(Bytes(data, data + 4), 900, 0));
}

TEST_F(NfcLinBbt, SelectsAndCommitsThePartitionData) {
    Host().SetAllBlockFlags(BLOCK_FLAG_PROGRAM, true);
    const u32 commitsBefore = Host().CommitBlockFlagsCount();
    BuildInitialized(kId);
    EXPECT_GT(Host().CommitBlockFlagsCount(), commitsBefore);
    const struct {
        u32 block;
        bool selected;
    } flags[] = {{0, true}, {89, true}, {90, false}, {99, false}, {100, true}, {799, true},
                 {800, false}, {900, true}, {901, true}, {902, false}, {1023, false}};
    for (auto f : flags) EXPECT_EQ(Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, f.block), f.selected) << f.block;
}

TEST_F(NfcLinBbt, MapsEachPartitionOntoItsGoodBlocks) {
    SetPartitions({{0, 99, 90}, {200, 299, 90}});
    BuildInitialized(kId);
    PowerUp({{5, 6, 200}, {}, {}, {}});
    const struct {
        u32 logical, device;
    } cases[] = {{4, 4}, {5, 7}, {89, 91}, {200, 201}, {289, 290}};
    for (auto c : cases) {
        EXPECT_EQ(Translate(c.logical)[0], c.device) << c.logical;
        EXPECT_EQ(Translate(c.logical)[1], c.logical) << c.logical;
    }
    // Outside every partition, or beyond the device.
    for (u32 logical : {100u, 199u, 300u, 1023u, 1024u}) {
        sim::HostException e = Raised([&] { Translate(logical); });
        EXPECT_EQ(e.code, 40u) << logical;
    }
}

// A socket with too many bad blocks in the last partition is failed; its
// map then runs past the device, which must not stop the other sockets.
TEST_F(NfcLinBbt, SocketShortOfBlocksFailsAndTheOthersGoOn) {
    SetPartitions({{0, 99, 90}, {1000, 1023, 20}});
    BuildInitialized(kId);
    Host().ClearEventLog();
    const size_t before = Host().SocketFailReports().size();
    PowerUp({{1000, 1001, 1002, 1003, 1004}, {}, {}, {}});
    EXPECT_EQ(EventLogLines("Not enough blocks in partition 1 on DUT4 \n"), 1);
    ASSERT_EQ(Host().SocketFailReports().size(), before + 1);
    EXPECT_EQ(Host().SocketFailReports().back().mask, 0x1);
    EXPECT_EQ(Host().SocketFailReports().back().detail, 1u);
    const auto physical = Translate(1019);
    for (int s = 1; s < MAX_SOCKETS; ++s) EXPECT_EQ(physical[s], 1019u);
}

TEST_F(NfcLinBbt, RefusedSettingsChangeNoFlag) {
    const u32 all = 0xFFFFFFFF;
    const struct {
        const char* what;
        std::vector<bbmtest::Partition> parts;
        const char* message;
    } cases[] = {
        {"end equal to the device size", {{0, 99, 90}, {900, 1024, 2}}, "Partition End Address exceeds device size."},
        {"end beyond the device", {{0, 1025, 2}}, "Partition End Address exceeds device size."},
        {"used partition without an end", {{0, all, 2}}, "Partition End Address exceeds device size."},
        {"start beyond the device", {{1025, 1023, 0}}, "Partition Start Address is invalid value."},
        {"data beyond the device", {{1000, 1023, 30}}, "Partition Length is invalid value."},
        {"length beyond the partition", {{0, 9, 11}}, "Partition Length is invalid value."},
        {"data overlapping the previous partition's", {{0, 99, 90}, {80, 199, 90}},
         "Partition Start Address is invalid value."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetPartitions(c.parts);
        BadBlockMgr* scheme = Build(kId);
        const u32 flagCalls = Host().SetBlockFlagCount();
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(Host().SetBlockFlagCount(), flagCalls);
    }
}

TEST_F(NfcLinBbt, TableTooLargeForThePageIsRefused) {
    geometry.devBlocks = geometry.imgBlocks = 4096;  // a 1024-byte map would cover the pattern
    BadBlockMgr* scheme = Build(kId);
    const u32 flagCalls = Host().SetBlockFlagCount();
    sim::HostException e = Raised([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(Host().SetBlockFlagCount(), flagCalls);
    // Without a table page the layout fits.
    SetPartitions({{0, 4095, 4000}});
    BuildInitialized(kId);
}

TEST_F(NfcLinBbt, MarkCodesOfEachWidth) {
    const struct {
        u8 width;
        u32 mainWords, spareWords;
        std::vector<std::pair<u32, u16>> codes;  // index, code; every other entry before the end 0
        u32 end;
    } cases[] = {
        {8, 2048, 64, {{0, 3}, {53, 3}}, 54},
        {16, 1024, 32, {{0, 1}, {5, 1}}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.width));
        geometry.dataWidth = c.width;
        geometry.mainWords = c.mainWords;
        geometry.spareWords = c.spareWords;
        BuildInitialized(kId);
        ASSERT_TRUE(Scheme()->HasSpecialBBmark());
        const u16* codes = Scheme()->GetSpecialBBmark();
        ASSERT_NE(codes, nullptr);
        for (u32 i = 0; i < c.end; ++i) {
            u16 expect = 0;
            for (auto code : c.codes)
                if (code.first == i) expect = code.second;
            EXPECT_EQ(codes[i], expect) << i;
        }
        EXPECT_EQ(codes[c.end], 15);
    }
}

TEST_F(NfcLinBbt, SixteenBitTableHasItsHeaderInExchangedPairs) {
    geometry.dataWidth = 16;
    geometry.mainWords = 1024;
    geometry.spareWords = 32;
    BuildInitialized(kId);
    PowerUp({{9}, {}, {}, {}});
    const Bytes page = TablePage(900, 0);
    EXPECT_EQ(page[2], 0xF3);  // the map itself is not exchanged
    EXPECT_EQ(Bytes(page.begin() + 512, page.begin() + 519), (Bytes{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01, 0xFF}));
    u8 check[9];
    ReedSolomonEcc9::Encode(page.data(), check);
    EXPECT_EQ(Bytes(page.begin() + 519, page.begin() + 528), Bytes(check, check + 9));
}

// Every host allocation the scheme makes may be refused: the job ends with
// the scheme's 553 (a missing mark-code table included), and every
// allocation is back once the scheme is gone.
TEST_F(NfcLinBbt, RefusedAllocationEndsWithItsErrorAndLeaksNothing) {
    const size_t live = Host().LiveAllocations();
    for (u32 n = 1; n <= 16; ++n) {
        SCOPED_TRACE(n);
        Host().SetMemAllocFailAt(n);
        BadBlockMgr* scheme = Build(kId);
        bool refused = false;
        try {
            scheme->Initialize();
        } catch (const sim::HostException& e) {
            refused = true;
            EXPECT_EQ(e.code, 553u);
        }
        if (!refused) {
            EXPECT_NE(scheme->GetSpecialBBmark(), nullptr);  // the engine reads it at every scan
            PowerUp({{9}, {}, {}, {}});
        }
        Host().SetMemAllocFailAt(0);
        DestroyScheme();
        EXPECT_EQ(Host().LiveAllocations(), live);
    }
}

TEST_F(NfcLinBbt, WidthOfNeitherEightNorSixteenBitsIsRefused) {
    geometry.dataWidth = 32;
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    sim::HostException e = Raised([&] { Build(kId); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "device data width specified niether 16 nor 8!?");
}

}  // namespace
