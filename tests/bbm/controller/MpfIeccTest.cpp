// Scheme 257: the partitions of scheme 220 without a table partition, no
// table page, and the block from which the device's own ECC is asked for.
#include <gtest/gtest.h>

#include <vector>

#include "SchemeFixture.h"

namespace {

class MpfIecc : public bbmtest::SchemeFixture {
protected:
    void SetUp() override { SetPartitions({{0, 99, 90}, {100, 899, 700}, {900, 1023, 2}}); }
};

TEST_F(MpfIecc, OnChipEccFromTheStartingBlock) {
    const struct {
        bool given;
        u32 start;
        std::vector<std::pair<int, int>> answers;  // block, state
    } cases[] = {
        {true, 100, {{0, 0}, {99, 0}, {100, 15}, {1023, 15}}},
        {false, 0, {{0, 15}, {1023, 15}}},
    };
    for (const auto& c : cases) {
        if (c.given) Host().SetSetting("Internal ECC Starting Block #", c.start);
        else Host().RemoveSetting("Internal ECC Starting Block #");
        BuildInitialized(257);
        for (auto a : c.answers) EXPECT_EQ(Scheme()->QueryExpOnChipECCState(a.first), a.second) << a.first;
    }
}

TEST_F(MpfIecc, EveryPartitionSkipsAndNoTablePageIsBuilt) {
    BuildInitialized(257);
    EXPECT_EQ(Scheme()->GetNumBlocksPreProg(), 0u);
    EXPECT_EQ(Scheme()->BB_TableGetNumPages(), 0);
    PowerUp({{5, 6}, {}, {}, {}});
    EXPECT_EQ(Translate(4)[0], 4u);
    EXPECT_EQ(Translate(5)[0], 7u);
    EXPECT_EQ(Translate(99)[0], 101u);
    EXPECT_EQ(Translate(1021)[0], 1021u);
    auto window = ImageWindow(0, 1024);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[MAX_SOCKETS] = {};
    Scheme()->PageDataGet(1023, 0, mode, data, window->info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    const auto tag = PagePattern(1023, 0);
    EXPECT_TRUE(std::equal(tag.begin(), tag.end(), data[0]));
}

}  // namespace
