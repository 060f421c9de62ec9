// The v2.1 partition family (115, 266, 182): a partition count and a data
// offset in whole image blocks, partitions numbered from 0 in the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SchemeFixture.h"

namespace {

using bbmtest::Partition;

constexpr u32 kUnused = 0xFFFFFFFF;
constexpr u32 kImageBlockBytes = 64 * 2112;  // 135,168 on this device

std::vector<u32> Blocks(std::initializer_list<std::pair<u32, u32>> ranges) {
    std::vector<u32> blocks;
    for (auto r : ranges)
        for (u32 b = r.first; b < r.second; ++b) blocks.push_back(b);
    return blocks;
}

class QualcommV21 : public bbmtest::SchemeFixture {
protected:
    void SetLayout(const std::vector<Partition>& rows, u32 offsetBytes = 0) {
        Host().SetSetting("QMP Max Partitions", u32(rows.size()));
        Host().SetSetting("QMP Data Offset", offsetBytes);
        for (size_t j = 0; j < rows.size(); ++j) {
            const std::string prefix = "QMP Partition " + std::to_string(j) + " ";
            Host().SetSetting(prefix + "Start", rows[j].start);
            Host().SetSetting(prefix + "End", rows[j].end);
            Host().SetSetting(prefix + "Length", rows[j].length);
        }
    }
    std::vector<u32> Deselected() { return Host().BlocksFlagOff(1, geometry.devBlocks); }
    sim::HostException Refused(u32 id) {
        BadBlockMgr* scheme = Build(id);
        const u32 flagCalls = Host().SetBlockFlagCount();
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(Host().SetBlockFlagCount(), flagCalls);  // before any flag changes
        DestroyScheme();
        return e;
    }
};

TEST_F(QualcommV21, SelectionAndMapsFollowTheDataOffset) {
    for (u32 id : {115u, 266u, 182u}) {
        SCOPED_TRACE(id);
        Host().ResetSockets();
        for (u32 b = 0; b < geometry.devBlocks; ++b) Host().SetBlockFlag(1, b, 1);
        // One image block of offset: partition 1's data, blocks 100..109 of
        // the device, are logical blocks 101..110.
        SetLayout({{kUnused, kUnused, 0}, {100, 199, 10}}, kImageBlockBytes);
        BuildInitialized(id);
        EXPECT_EQ(Deselected(), Blocks({{0, 101}, {111, 1024}}));
        EXPECT_FALSE(PowerUp({{103}, {}, {}, {}}));
        EXPECT_EQ(Translate(101)[0], 100u);
        EXPECT_EQ(Translate(103)[0], 102u);
        EXPECT_EQ(Translate(104)[0], 104u);  // past bad block 103
        EXPECT_EQ(Translate(104)[1], 103u);
        DestroyScheme();
    }
}

TEST_F(QualcommV21, RefusedSettings) {
    struct Case {
        const char* what;
        std::vector<Partition> rows;
        u32 offset;
        const char* message;
    };
    const Case cases[] = {
        {"no partitions", {}, 0, "Image Error: Number of Partitions set to 0."},
        {"an offset of one page", {{0, 99, 10}}, 2112, "This algorithm only supports data beginning at a block offset."},
        {"an end beyond the device", {{0, 1025, 10}}, 0, "Partition End Address exceeds device size."},
        {"overlapping partitions", {{0, 99, 10}, {50, 150, 10}}, 0, "Partition Start Address is invalid value."},
        {"data past the end with the offset", {{0, 9, 10}}, kImageBlockBytes, "Partition Length is invalid value."},
    };
    for (u32 id : {115u, 182u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + ": " + c.what);
            SetLayout(c.rows, c.offset);
            const sim::HostException e = Refused(id);
            EXPECT_EQ(e.code, 553u);
            EXPECT_EQ(e.message, c.message);
        }
    }
}

TEST_F(QualcommV21, APartitionCountBeyondTheDeviceIsRefused) {
    SetLayout({{0, 99, 10}});
    Host().SetSetting("QMP Max Partitions", 0xFFFFFFFF);
    const sim::HostException e = Refused(115);
    EXPECT_EQ(e.code, 553u);
}

// A partition not in use selects nothing, whatever its Length: its blocks
// would have no device block.
TEST_F(QualcommV21, AnUnusedPartitionSelectsNothing) {
    SetLayout({{0, 99, 10}, {kUnused, kUnused, 50}});
    BuildInitialized(115);
    EXPECT_EQ(Deselected(), Blocks({{10, 1024}}));
}

TEST_F(QualcommV21, NComputingPartitionZeroAndBlockSeven) {
    // Partition 0 (blocks 0..19, 10 data blocks) one to one; partitions 1
    // and 2 skip.
    SetLayout({{0, 19, 10}, {20, 99, 10}, {100, 199, 10}});
    BuildInitialized(182);
    Host().ClearEventLog();
    // Socket index 0: bad block 15 in partition 0's reserve; index 1: bad
    // block 7 (a data block of partition 0, and the required good block);
    // index 2: bad block 25 in partition 1.
    EXPECT_FALSE(PowerUp({{15}, {7}, {25}, {}}));
    EXPECT_EQ(Translate(15)[0], kUnused);  // a reserve block: no failure
    EXPECT_EQ(Translate(14)[0], 14u);
    EXPECT_EQ(Translate(25)[2], 26u);
    const std::vector<std::string> expected = {
        "Bad block in partition 0 on DUT3 \n",
        "Block#7 is bad on DUT3 \n",
        "Block#7 is bad on DUT3 \n",  // once for each of partitions 1 and 2
    };
    std::vector<std::string> lines;
    for (const std::string& line : Host().EventLog())
        if (line.find("DUT") != std::string::npos) lines.push_back(line);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(Host().FailedMask(), 0x2u);
}

// What a partition's data cannot hold matters only where this job programs
// it: an image that ends before the data without a device block, or before
// a bad data block of 182's partition 0, is served.
TEST_F(QualcommV21, DataBeyondTheImageNeitherRefusesNorFailsASocket) {
    const struct {
        u32 id;
        const char* what;
        std::vector<Partition> rows;
        u32 offset;
        u32 lastSelected;  // the host selects blocks 0 .. lastSelected
        std::vector<u32> bad;  // socket index 0
        u32 failed;
    } cases[] = {
        // Data blocks 1..10, device blocks 0..9: block 10 has none.
        {115, "115: offset data past End, image to block 9", {{0, 9, 10}}, kImageBlockBytes, 9, {}, 0},
        {182, "182: offset data past End, image to block 9", {{0, 9, 10}}, kImageBlockBytes, 9, {}, 0},
        {182, "182: bad data block 8 beyond an image to block 7", {{0, 19, 10}}, 0, 7, {8}, 0},
        {182, "182: bad data block 6 of an image to block 7", {{0, 19, 10}}, 0, 7, {6}, 0x1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        Host().SetAllBlockFlags(1, false);
        for (u32 b = 0; b <= c.lastSelected; ++b) Host().SetBlockFlag(1, b, 1);
        SetLayout(c.rows, c.offset);
        BuildInitialized(c.id);
        Host().ClearEventLog();
        EXPECT_FALSE(PowerUp({c.bad, {}, {}, {}}));
        EXPECT_EQ(Host().FailedMask(), c.failed);
        DestroyScheme();
    }
    Host().SetAllBlockFlags(1, true);
}

TEST_F(QualcommV21, MarkPositionOnSixteenBitDevices) {
    struct Case {
        u32 id;
        u8 width;
        u32 position, word;
    };
    const Case cases[] = {
        {115, 8, 10, 10},
        {115, 16, 10, 5},
        {182, 16, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " width " + std::to_string(c.width));
        geometry.dataWidth = c.width;
        SetLayout({{0, 99, 10}});
        Host().SetSetting("BB Mark position", c.position);
        BuildInitialized(c.id);
        const u16* codes = Scheme()->GetSpecialBBmark();
        ASSERT_NE(codes, nullptr);
        const u16 erased = c.width == 8 ? 3 : 1;
        EXPECT_EQ(codes[0], erased);
        EXPECT_EQ(codes[c.word], erased);
        EXPECT_EQ(codes[63], 15);
        DestroyScheme();
    }
}

TEST_F(QualcommV21, AMarkPositionAtTheEndCodeIsRefused) {
    SetLayout({{0, 99, 10}});
    Host().SetSetting("BB Mark position", 63);
    const sim::HostException e = Refused(115);
    EXPECT_EQ(e.code, 553u);
}

}  // namespace
