// Scheme 157, "MTK NAND FDM 4.5": the spare layout chosen by "Version", the
// two arrangements chosen by "Feature set", budget placement with its list
// header, space and list pages, and the sockets and settings it refuses.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "BBMgr_MTK_FDM45.h"
#include "MtkFixture.h"
#include "MtkSpareCodes.h"

namespace {

using mtktest::Row;

typedef std::vector<u8> Bytes;

// The budget example: indexes 2 and 3 are code partitions of flag 1, only 3
// has a budget (40), index 4 is the file-system partition (one region, no
// data blocks, so no placement table is read).
const std::vector<Row> kBudgetExample = {
    {0, 4, 1, 0, 0}, {4, 4, 1, 0, 0}, {8, 10, 1, 0, 0}, {18, 10, 1, 1, 40}, {100, 256, 0, 0, 0}};

class MtkFdm45 : public mtktest::MtkFixture {
protected:
    void Setup(const std::vector<Row>& rows, u32 version, u32 feature) {
        SetRows(rows, true);
        Host().SetSetting("Version", version);
        Host().SetSetting("Feature set", feature);
    }
    static Bytes At(const Bytes& page, u32 at, u32 n) { return Bytes(page.begin() + at, page.begin() + at + n); }
};

TEST_F(MtkFdm45, VersionTwoAloneSelectsSpareLayoutTwo) {
    for (u32 version : {1u, 2u, 3u}) {
        SCOPED_TRACE(version);
        Setup(kBudgetExample, version, 3);
        BuildInitialized(157);
        ASSERT_FALSE(PowerUp({}));
        const Bytes boot = PageOf(0, 0).socket[0];
        u8 ecc3[3], ecc4[4];
        MtkSpareCodes::make_ecc_256_ECC2(ecc3, boot.data());
        MtkSpareCodes::GetECCVal(boot.data(), ecc4);
        if (version == 2) {
            EXPECT_EQ(At(boot, 2048 + 8, 3), Bytes(ecc3, ecc3 + 3));
            EXPECT_EQ(At(boot, 2048 + 62, 2), Bytes(2, 0x00));  // no sum: the window's spare bytes
        } else {
            EXPECT_EQ(At(boot, 2048 + 44, 4), Bytes(ecc4, ecc4 + 4));
        }
        // The pattern page: layout 2 leaves the value in the main area only.
        const Bytes pattern = PageOf(100, 0).socket[0];
        EXPECT_EQ(Le32(pattern, 64), 12u);
        EXPECT_EQ(Le32(pattern, 2048 + 4), version == 2 ? 0u : 12u);
    }
}

TEST_F(MtkFdm45, ArrangementOneListPageOnTheLastPage) {
    std::vector<Row> rows = kBudgetExample;
    rows[2].flag = 2;  // "RESB"
    Setup(rows, 1, 3);
    BuildInitialized(157);
    ASSERT_FALSE(PowerUp({{5}}));
    // Counted from block 0 as in the file-transfer layout.
    EXPECT_EQ(Translate(18)[0], 19u);
    auto list = PageOf(4, 3);
    ASSERT_EQ(list.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    const Bytes& p = list.socket[0];
    EXPECT_EQ(Le32(p, 8), 4u);    // index 1
    EXPECT_EQ(Le32(p, 16), 9u);   // index 2 past bad block 5
    EXPECT_EQ(std::string(p.begin() + 20, p.begin() + 24), "RESB");
    EXPECT_EQ(Le32(p, 24), 19u);  // index 3
    EXPECT_EQ(std::string(p.begin() + 28, p.begin() + 32), "ENFB");
    EXPECT_EQ(Le32(p, 88), 3u);   // C - 1 as a u32
    // "RESB" builds no table; "ENFB" with CodeFlag 1 does.
    EXPECT_TRUE(PageOf(8, 0).sameAsImage);
    EXPECT_EQ(Le32(PageOf(18, 0).socket[0], 0), 20u);
}

TEST_F(MtkFdm45, BudgetArrangementPlacesPartitionsAfterTheirPredecessors) {
    Setup(kBudgetExample, 1, 2);
    BuildInitialized(157);
    ASSERT_FALSE(PowerUp({{5}, {20}}));
    struct Case {
        u32 logical;
        std::array<u32, 4> physical;
    };
    const Case cases[] = {
        {4, {4, 4, 4, 4}},   {5, {6, 5, 5, 5}},  {17, {18, 17, 17, 17}},  // counted from block 0
        {18, {19, 18, 18, 18}}, {20, {21, 21, 20, 20}}, {27, {28, 28, 27, 27}},  // index 3 from pos(17) + 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logical);
        EXPECT_EQ(Translate(c.logical), c.physical);
    }

    // Page 0 of block start[1]: the header text over the image page.
    auto header = PageOf(4, 0);
    ASSERT_EQ(header.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(std::string(header.socket[0].begin(), header.socket[0].begin() + 31), "MTK_FOTA_SUPER_BLOCK_HEADER_V01");
    auto window = ImageWindow(4, 1);
    EXPECT_EQ(At(header.socket[0], 31, PageBytes() - 31), Bytes(window->bytes.begin() + 31, window->bytes.begin() + PageBytes()));

    // Page 1: the space page.
    const Bytes space = PageOf(4, 1).socket[0];
    EXPECT_EQ(Le32(space, 4), 2u);  // C - 2
    EXPECT_EQ((std::array<u32, 3>{Le32(space, 8), Le32(space, 12), Le32(space, 16)}), (std::array<u32, 3>{9, 18, 18}));
    EXPECT_EQ((std::array<u32, 3>{Le32(space, 20), Le32(space, 24), Le32(space, 28)}), (std::array<u32, 3>{19, 28, 58}));
    EXPECT_EQ(At(space, 32, 12), Bytes(12, 0x00));  // index 4 is not a code partition
    EXPECT_EQ(At(space, 128, 16), Bytes(16, 0xFF));
    EXPECT_EQ(At(space, 192, 76), Bytes(76, 0x00));
    u32 sum = 0;
    for (u32 at = 0; at < 268; at += 4) sum += Le32(space, at);
    EXPECT_EQ(Le32(space, 268), sum);

    // Page 2: the list page from index 2.
    const Bytes list = PageOf(4, 2).socket[0];
    EXPECT_EQ(Le32(list, 8), 9u);
    EXPECT_EQ(Le32(list, 16), 19u);
    EXPECT_EQ(std::string(list.begin() + 20, list.begin() + 24), "ENFB");
    EXPECT_EQ(Le32(list, 24), 0u);
    EXPECT_EQ(Le32(list, 88), 2u);
}

TEST_F(MtkFdm45, WithoutBudgetsTheCodeAreaIsCountedAndTwoCodePartitionsGiveAnEmptySpacePage) {
    std::vector<Row> rows = {{0, 4, 1, 0, 0}, {4, 4, 1, 0, 0}, {8, 10, 0, 0, 0}};
    Setup(rows, 1, 2);
    BuildInitialized(157);
    ASSERT_FALSE(PowerUp({{2}}));
    EXPECT_EQ(Translate(7)[0], 8u);
    const Bytes space = PageOf(4, 1).socket[0];
    EXPECT_EQ(Le32(space, 4), 0u);
    EXPECT_EQ(At(space, 8, 120), Bytes(120, 0x00));
    EXPECT_EQ(At(space, 144, 48), Bytes(48, 0x00));
}

TEST_F(MtkFdm45, CodeBlocksOutsideThePlacedPartitionsAreNotProgrammed) {
    // Index 4 is placed from pos(18) + 40: blocks 28..39 belong to no
    // partition and have no block; 50..99 are the gap, 100 the pattern block.
    std::vector<Row> rows = {{0, 4, 1, 0, 0},  {4, 4, 1, 0, 0},   {8, 10, 1, 0, 0},
                             {18, 10, 1, 0, 40}, {40, 10, 1, 0, 0}, {100, 256, 0, 0, 0}};
    Setup(rows, 1, 2);
    BuildInitialized(157);
    std::vector<u32> expected;
    for (u32 b = 28; b < 40; ++b) expected.push_back(b);
    for (u32 b = 50; b < 100; ++b) expected.push_back(b);
    for (u32 b = 101; b < 1024; ++b) expected.push_back(b);  // from the placement table block on
    EXPECT_EQ(Host().BlocksFlagOff(1, 1024), expected);
    ASSERT_FALSE(PowerUp({}));
    EXPECT_EQ(Translate(40)[0], 58u);
    EXPECT_EQ(Translate(30)[0], 1023u);
}

TEST_F(MtkFdm45, SocketsWhosePartitionsOverrunTheirBudgetOrTheAreaFail) {
    std::vector<Row> rows = {{0, 4, 1, 0, 0}, {4, 4, 1, 0, 0}, {8, 10, 1, 0, 10}, {18, 5, 1, 0, 0}, {100, 256, 0, 0, 0}};
    Setup(rows, 1, 2);
    BuildInitialized(157);
    // A bad block inside index 2 needs an 11th block: index 3 would start on it.
    Host().ClearEventLog();
    ASSERT_FALSE(PowerUp({{9}}));
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports()[0].mask, 0x1);
    EXPECT_EQ(Host().EventLog().back(), "Not enough good blocks for the code area on DUT4");
    EXPECT_EQ(Translate(18)[1], 18u);

    // A budget that reaches past the code area fails every socket.
    Host().ResetSockets();
    rows[2].maxBlocks = 200;
    Setup(rows, 1, 2);
    BuildInitialized(157);
    EXPECT_TRUE(PowerUp({}));
}

TEST_F(MtkFdm45, RefusedSettings) {
    std::vector<Row> rows = kBudgetExample;
    rows[2] = {8, 95, 1, 0, 0};  // runs into the file-system area at 100
    Setup(rows, 1, 2);
    sim::HostException e = Raised([&] { BuildInitialized(157); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "MTK Partition 3 Start/Size do not fit the code area.");
    EXPECT_EQ(e.file, "..\\BBMgr_MTK_FDM45");
    Setup(kBudgetExample, 1, 2);
    Host().RemoveSetting("Feature set");
    e = Raised([&] { BuildInitialized(157); });
    EXPECT_EQ(e.message, "Missing parameter: Feature set");
    Setup(kBudgetExample, 1, 2);
    Host().RemoveSetting("MTK Partition 9 Max blocks");
    e = Raised([&] { BuildInitialized(157); });
    EXPECT_EQ(e.message, "Missing parameter: MTK Partition 9 Max blocks");
}

}  // namespace
