// Scheme 86: image blocks seen through the target's address window (start
// offset added, address bits 22-28 inverted) and partitions skipping bad
// blocks in image coordinates.
#include <gtest/gtest.h>

#include <vector>

#include "BBMgr_BH200_Broadcom.h"
#include "SchemeFixture.h"

namespace {

using bbmtest::Partition;

constexpr u32 kNo = 0xFFFFFFFF;

// The conversion on this device, from the address formula.
u32 DeviceOf(u32 image) { return ((image * 0x20000u + 0x18000000u) ^ 0x1FC00000u) / 0x20000u; }

class BroadcomXor : public bbmtest::SchemeFixture {
protected:
    BBMgr_BH200_Broadcom* Xor() { return static_cast<BBMgr_BH200_Broadcom*>(Scheme()); }
};

TEST_F(BroadcomXor, MappingTableWithoutBadBlocks) {
    SetPartitions({{0, 1023, 1000}});
    BuildInitialized(86);
    EXPECT_FALSE(PowerUp({}));
    struct Case {
        u32 image, device;
    };
    const Case cases[] = {{0, 992}, {32, 960}, {992, 0}, {1023, 31}, {31, 1023}, {33, 961}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        EXPECT_EQ(Translate(c.image), (std::array<u32, 4>{c.device, c.device, c.device, c.device}));
    }
    for (u32 image = 0; image < 1024; ++image) {
        ASSERT_EQ(Translate(image)[2], DeviceOf(image)) << image;
        ASSERT_EQ(Xor()->ImageBlockOf(Translate(image)[2]), image);
    }
    EXPECT_FALSE(Scheme()->HasSpecialBBmark());
}

TEST_F(BroadcomXor, BadBlocksAreSkippedInImageCoordinates) {
    // Device block 0 is image block 992; 2 spare blocks in 990-1000.
    SetPartitions({{990, 1000, 9}});
    BuildInitialized(86);
    EXPECT_FALSE(PowerUp({{}, {}, {DeviceOf(995)}, {}}));
    // PowerUp's base check would fail a socket whose block 0 is bad, so the
    // bad block is image block 995 here, and image 992's case below.
    EXPECT_EQ(Translate(994)[2], DeviceOf(994));
    EXPECT_EQ(Translate(995)[2], DeviceOf(996));
    EXPECT_EQ(Translate(1000)[2], DeviceOf(1001));  // the last block lands past End
    EXPECT_EQ(Translate(995)[0], DeviceOf(995));
    EXPECT_EQ(Translate(989)[0], kNo);
    EXPECT_EQ(Xor()->ImageBlockOf(0), 992u);
}

TEST_F(BroadcomXor, ShortageFailsTheSocketAndStillMaps) {
    SetPartitions({{990, 1000, 10}});
    BuildInitialized(86);
    EXPECT_FALSE(PowerUp({{}, {DeviceOf(991), DeviceOf(993)}, {}, {}}));
    EXPECT_EQ(EventLogLines("Not enough blocks in partition 0 on DUT3 \n"), 1);
    EXPECT_EQ(Host().FailedMask(), 0x2);
    EXPECT_EQ(Translate(999)[1], DeviceOf(1001));
    EXPECT_EQ(Translate(1000)[1], DeviceOf(1002));
}

TEST_F(BroadcomXor, APositionPastTheDeviceHasNoBlock) {
    // Image 1010 bad: the reserve block 1023 would need image position 1024,
    // whose address names no block of this device.
    SetPartitions({{1000, 1023, 23}});
    BuildInitialized(86);
    EXPECT_FALSE(PowerUp({{DeviceOf(1010)}, {}, {}, {}}));
    EXPECT_EQ(Translate(1022)[0], DeviceOf(1023));
    EXPECT_EQ(Translate(1023)[0], kNo);
    EXPECT_EQ(Translate(1023)[1], DeviceOf(1023));
}

TEST_F(BroadcomXor, StartOffsetFollowsTheDeviceSize) {
    struct Case {
        u32 blocks;
        u32 offset;
    };
    const Case cases[] = {{1024, 0x18000000}, {2048, 0x10000000}, {4096, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        geometry.devBlocks = geometry.imgBlocks = c.blocks;
        SetPartitions({{0, 9, 5}});
        BuildInitialized(86);
        EXPECT_EQ(Xor()->m_dwStartOffset, c.offset);
        DestroyScheme();
    }
}

TEST_F(BroadcomXor, BeyondTheWindowOnlyAPartitionsFirstBlockIsPlaced) {
    // 1 GiB of main bytes: offset 0, and the window ends at image block 4096.
    geometry.devBlocks = geometry.imgBlocks = 8192;
    SetPartitions({{0, 9, 5}, {5000, 5009, 5}});
    BuildInitialized(86);
    EXPECT_FALSE(PowerUp({{5000, 5001}, {}, {}, {}}));
    EXPECT_EQ(Xor()->m_dwStartOffset, 0u);
    EXPECT_EQ(Translate(0)[0], 0x1FC00000u / 0x20000u);  // inside the window: converted
    EXPECT_EQ(Translate(5000)[0], 5002u);                // past the run of bad blocks at Start
    EXPECT_EQ(Translate(5000)[1], 5000u);
    EXPECT_EQ(Translate(5001)[1], kNo);
}

}  // namespace
