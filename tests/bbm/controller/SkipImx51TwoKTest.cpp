// Scheme 197: partitions in bytes choose the programmed blocks of a skip
// map; each socket's two highest good blocks carry its bad-block table
// (main and mirror) with the sector's BCH check bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BBMgr_Skip_iMX51_2Kpage.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;

}  // namespace

int BBRegister_BBMgr_Skip_iMX51_2Kpage();

namespace {

constexpr u32 kW = 64 * 2048;  // main bytes of a block

struct Part {
    u32 start, end, length;
};

class SkipImx51TwoK : public bbmtest::SchemeFixture {
protected:
    // Added to the registry here while the module's list does not hold it.
    SkipImx51TwoK() { BBRegister_BBMgr_Skip_iMX51_2Kpage(); }
    void SetParts(const std::vector<Part>& parts) {
        Host().SetSetting("SMP Partition Number", u32(parts.size()));
        for (size_t j = 0; j < parts.size(); ++j) {
            const std::string n = "SMP Partition " + std::to_string(j + 1);
            Host().SetSetting(n + " Start", parts[j].start);
            Host().SetSetting(n + " End", parts[j].end);
            Host().SetSetting(n + " Length", parts[j].length);
        }
    }
    bool Selected(u32 b) { return Host().GetBlockFlag(BLOCK_FLAG_PROGRAM, b); }
    // Page 0 of logical block `block` as each socket gets it.
    std::vector<Bytes> TablePages(u32 block) {
        auto window = ImageWindow(block, 1);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS];
        Scheme()->PageDataGet(block, 0, mode, data, window->info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        std::vector<Bytes> pages;
        for (int s = 0; s < MAX_SOCKETS; ++s) pages.emplace_back(data[s], data[s] + 2112);
        return pages;
    }
};

// The table page from its definition: map, pattern, version, check bytes.
Bytes ExpectedTable(const char* pattern, u8 mapByte1, const Bytes& check) {
    Bytes page(2112, 0xFF);
    page[1] = mapByte1;
    for (int i = 0; i < 4; ++i) page[512 + size_t(i)] = u8(pattern[i]);
    page[516] = 0x01;
    for (size_t i = 0; i < 8; ++i) page[520 + i] = check[i];
    return page;
}

TEST_F(SkipImx51TwoK, TablesByteForByte) {
    SetParts({{0, 8 * kW - 1, 8 * kW}});
    BuildInitialized(197);
    ASSERT_FALSE(PowerUp({{}, {5, 6}, {4, 5, 6}}));
    const auto mirror = TablePages(1022), main = TablePages(1023);
    EXPECT_EQ(mirror[0], ExpectedTable("1tbB", 0xFF, {0x25, 0x50, 0x13, 0xAD, 0x3D, 0x2D, 0xFF, 0x4F}));
    EXPECT_EQ(main[0], ExpectedTable("Bbt0", 0xFF, {0x53, 0x63, 0xF5, 0x8A, 0xC1, 0x18, 0xFF, 0x8F}));
    EXPECT_EQ(mirror[1], ExpectedTable("1tbB", 0xC3, {0x95, 0xFB, 0x88, 0xD5, 0x3C, 0x97, 0xFF, 0xBF}));
    EXPECT_EQ(main[1], ExpectedTable("Bbt0", 0xC3, {0xE3, 0xC8, 0x6E, 0xF2, 0xC0, 0xA2, 0xFF, 0x7F}));
    EXPECT_EQ(mirror[2][1], 0xC0);
    EXPECT_EQ(mirror[3], mirror[0]);
    // A second power-up rebuilds each map from the new lists.
    ASSERT_FALSE(PowerUp({{}, {}, {}}));
    EXPECT_EQ(TablePages(1023)[1], main[0]);
}

TEST_F(SkipImx51TwoK, TableBlocksOnTheHighestGoodBlocks) {
    SetParts({{0, 8 * kW - 1, 8 * kW}});
    BuildInitialized(197);
    ASSERT_FALSE(PowerUp({{}, {1021, 1023}, {3}}));
    EXPECT_EQ(Translate(1023), (std::array<u32, 4>{1023, 1022, 1023, 1023}));
    EXPECT_EQ(Translate(1022), (std::array<u32, 4>{1022, 1020, 1022, 1022}));
    EXPECT_EQ(Translate(1003), (std::array<u32, 4>{1003, 1003, 1004, 1003}));
    EXPECT_EQ(Translate(1004), (std::array<u32, 4>{kNoBlock, kNoBlock, kNoBlock, kNoBlock}));
    auto window = ImageWindow(1023, 1);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[MAX_SOCKETS];
    Scheme()->PageDataGet(1023, 1, mode, data, window->info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
}

TEST_F(SkipImx51TwoK, PartitionSelection) {
    struct Case {
        std::vector<Part> parts;
        std::vector<u32> on, off;
    } cases[] = {
        // Start W, End 32 W - 1, Length 3 W + 1: blocks 1..4 on, 5..31 off.
        {{{kW, 32 * kW - 1, 3 * kW + 1}}, {1, 4, 1022, 1023}, {5, 31, 32, 1021}},
        // An end of -1 deselects nothing of its own.
        {{{0, kW - 2, kW}}, {0, 1022, 1023}, {1, 1021}},
        // Selected blocks end before end block 899.
        {{{0, 900 * kW - 1, 10 * kW}}, {0, 9, 1022, 1023}, {10, 899, 900, 1021}},
        {{}, {1022, 1023}, {0, 500, 1021}},
        // A length past the partition's end selects beyond it.
        {{{0, 4 * kW - 1, 6 * kW}}, {0, 5}, {6, 1021}},
        // A length past the device selects up to its end only.
        {{{1000 * kW, 1001 * kW - 1, 0xFFFFFFFFu}}, {1000, 1021, 1023}, {999}},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        for (u32 b = 0; b < 1024; ++b) Host().SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
        SetParts(cases[i].parts);
        BuildInitialized(197);
        for (u32 b : cases[i].on) EXPECT_TRUE(Selected(b)) << "case " << i << " block " << b;
        for (u32 b : cases[i].off) EXPECT_FALSE(Selected(b)) << "case " << i << " block " << b;
    }
}

// Only logical blocks below D - B = 1004 have a place, and 20 bad blocks push
// logical 1002 to device 1022, the mirror's block when the top is good. A
// socket on which a programmed block has no place or lands on a table block
// is failed; the others go on.
TEST_F(SkipImx51TwoK, ProgrammedBlockWithoutAPlaceFailsItsSocket) {
    std::vector<u32> lowBad;
    for (u32 b = 1; b <= 20; ++b) lowBad.push_back(b);
    const struct {
        const char* what;
        u32 selectedBlocks;  // blocks 0 .. n - 1
        bbmtest::BadBlocks bad;
        const char* line;  // posted once for each failed socket
        u8 mask;
        int lines;
    } cases[] = {
        {"blocks 1004, 1005 have no place", 1006, {}, "image block 1004 without a place below the table blocks: skt:",
         0xF, 4},
        {"20 bad blocks push 1002 onto the mirror", 1004, {{}, lowBad},
         "image block 1002 without a place below the table blocks: skt:3", 0x2, 1},
        {"1001 stays below the mirror", 1002, {{}, lowBad}, "without a place", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        SetParts({{0, c.selectedBlocks * kW - 1, c.selectedBlocks * kW}});
        BuildInitialized(197);
        Host().ClearEventLog();
        NewSocketFailReports();
        // With every socket failed the host has none left, and the job stops.
        EXPECT_EQ(PowerUp(c.bad), c.mask == 0xF);
        u8 mask = 0;
        for (const auto& report : NewSocketFailReports()) mask = u8(mask | report.mask);
        EXPECT_EQ(mask, c.mask);
        EXPECT_EQ(EventLogLinesWith(c.line), c.lines);
    }
}

TEST_F(SkipImx51TwoK, Refusals) {
    SetParts({{0, 1026 * kW - 1, kW}});  // end block 1025
    sim::HostException e = Raised([&] { BuildInitialized(197); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Partition End Address exceeds device size.");
    SetParts({{0, 1025 * kW - 1, kW}});  // end block 1024 = D passes
    EXPECT_NO_FATAL_FAILURE(BuildInitialized(197));

    // More than 16 partitions would run past the partition table.
    Host().SetSetting("SMP Partition Number", 17);
    e = Raised([&] { BuildInitialized(197); });
    EXPECT_EQ(e.code, 553u);

    Host().RemoveSetting("SMP Partition Number");
    e = Raised([&] { BuildInitialized(197); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Missing parameter: SMP Partition Number");

    // A map of more than 512 bytes does not fit the table sector.
    SetParts({});
    geometry.devBlocks = 4096;
    geometry.imgBlocks = 4096;
    e = Raised([&] { BuildInitialized(197); });
    EXPECT_EQ(e.code, 552u);

    geometry.devBlocks = 1024;
    geometry.imgBlocks = 1024;
    geometry.mainWords = 4096;
    geometry.spareWords = 224;
    e = Raised([&] { BuildInitialized(197); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(e.file, "..\\BBMgr_Skip_iMX51_2Kpage");
}

TEST_F(SkipImx51TwoK, MarkOffsetAsGiven) {
    SetParts({});
    EXPECT_EQ(Build(197)->m_bb_mark_offset, 0u);
    Host().SetSetting("Bad Block Marker Offset", 5);
    EXPECT_EQ(Build(197)->m_bb_mark_offset, 5u);
}

}  // namespace
