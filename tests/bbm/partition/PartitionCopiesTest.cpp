// The members that repeat the Qualcomm partition layout (105, 136, 190, 217,
// 221, 231) and the generic one (129): one table over every member for what sets them apart (the
// blocks they deselect, the commits, the mark table, the shortage line), and
// the valid-page tail of 221.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SchemeFixture.h"

namespace {

using bbmtest::Partition;

constexpr u32 kUnused = 0xFFFFFFFF;

std::vector<u32> Blocks(std::initializer_list<std::pair<u32, u32>> ranges) {
    std::vector<u32> blocks;
    for (auto r : ranges)
        for (u32 b = r.first; b < r.second; ++b) blocks.push_back(b);
    return blocks;
}

std::vector<u16> Codes(const u16* table) {
    std::vector<u16> codes;
    for (u32 i = 0; table && i < 300; ++i) {
        codes.push_back(table[i]);
        if (table[i] == 15) break;
    }
    return codes;
}

// `entries` codes: `marked` positions hold `code`, the last is the end code.
std::vector<u16> Table(u32 entries, std::initializer_list<u32> marked, u16 code) {
    std::vector<u16> codes(entries, 0);
    for (u32 at : marked) codes[at] = code;
    codes[entries - 1] = 15;
    return codes;
}

class PartitionCopies : public bbmtest::SchemeFixture {
protected:
    // The partition rows under the member's setting names ("IMP" for 136).
    void SetRows(u32 id, const std::vector<Partition>& used) {
        if (id != 136) return SetPartitions(used);
        for (int j = 0; j < 16; ++j) {
            Partition row = size_t(j) < used.size() ? used[size_t(j)] : Partition{kUnused, kUnused, kUnused};
            const std::string prefix = "IMP Partition " + std::to_string(j + 1) + " ";
            Host().SetSetting(prefix + "Start", row.start);
            Host().SetSetting(prefix + "End", row.end);
            Host().SetSetting(prefix + "Length", row.length);
        }
    }
    std::vector<u32> Deselected() { return Host().BlocksFlagOff(1, geometry.devBlocks); }
};

TEST_F(PartitionCopies, WhatEachMemberDeselectsCommitsHandsOverAndPosts) {
    struct Case {
        u32 id;
        u32 commits;
        std::vector<u16> table;
        const char* shortage;
    };
    const std::vector<u16> base64 = Table(64, {0}, 3);
    const Case cases[] = {
        {105, 0, {3, 0, 0, 0, 0, 3, 15}, "Not enough blocks in partition 0 on DUT3 \n"},
        {136, 16, Table(55, {0, 52, 53}, 3), "Not enough blocks in partition 0 on DUT3 \n"},
        {190, 16, base64, "Not enough blocks in partition 0 on DUT3 \n"},
        {217, 16, base64, "Not enough blocks in partition 0 on SKT 3 \n"},
        {221, 16, base64, "Not enough blocks in partition 0 on DUT3 \n"},
        {231, 16, base64, "Not enough blocks in partition 0 on SKT 3 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Host().ResetSockets();
        const u32 commitsBefore = Host().CommitBlockFlagsCount();
        SetRows(c.id, {{0, 99, 90}, {100, 1023, 500}});
        BuildInitialized(c.id);
        EXPECT_EQ(Deselected(), Blocks({{90, 100}, {600, 1024}}));
        EXPECT_EQ(Host().CommitBlockFlagsCount() - commitsBefore, c.commits);
        EXPECT_TRUE(Scheme()->HasSpecialBBmark());
        EXPECT_EQ(Codes(Scheme()->GetSpecialBBmark()), c.table);

        // Bad blocks 5 and 6 shift partition 1's data; eleven bad blocks in
        // partition 1 on socket index 1 leave it short by one reserve block.
        Host().ClearEventLog();
        EXPECT_FALSE(PowerUp({{5, 6}, Blocks({{1, 12}}), {}, {}}));
        EXPECT_EQ(Translate(5)[0], 7u);
        EXPECT_EQ(Translate(99)[0], 101u);
        EXPECT_EQ(Translate(150)[0], 150u);  // partition 2 has no bad block
        EXPECT_EQ(Host().EventLog().back(), c.shortage);
        ASSERT_FALSE(Host().SocketFailReports().empty());
        const auto& report = Host().SocketFailReports().back();
        EXPECT_EQ(report.mask, 0x2);
        EXPECT_EQ(report.detail, 1u);
        DestroyScheme();
    }
}

// With all sixteen partitions in use, 105 leaves the blocks after the last
// one's data selected, while the others take them out.
TEST_F(PartitionCopies, TheTailAfterPartition16) {
    std::vector<Partition> rows;
    for (u32 j = 0; j < 16; ++j) rows.push_back({64 * j, 64 * j + 63, 32});
    for (u32 id : {105u, 190u}) {
        SCOPED_TRACE(id);
        for (u32 b = 0; b < geometry.devBlocks; ++b) Host().SetBlockFlag(1, b, 1);
        SetRows(id, rows);
        BuildInitialized(id);
        const std::vector<u32> off = Deselected();
        ASSERT_FALSE(off.empty());
        // Partition 16's data end at 960 + 32; the last gap ends at 959.
        EXPECT_EQ(off.back(), id == 105 ? 959u : 1023u);
        DestroyScheme();
    }
}

// 129: the generic layout with its own mark table and the zero fill.
TEST_F(PartitionCopies, NfcMarkTableAndZeroFill) {
    struct Case {
        u8 width;
        std::vector<u16> table;
    };
    const Case cases[] = {
        {8, Table(55, {0, 53}, 3)},
        {16, Table(7, {0, 5}, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.width));
        geometry.dataWidth = c.width;
        Host().SetSetting("Special BB Mark Valid", 1);  // read by the generic table only
        Host().SetSetting("Bad Block Marker Offset", 9);
        SetRows(129, {{0, 99, 90}});
        BuildInitialized(129);
        EXPECT_TRUE(Scheme()->HasSpecialBBmark());
        EXPECT_EQ(Codes(Scheme()->GetSpecialBBmark()), c.table);
        EXPECT_EQ(Scheme()->FillBadBlocksWithZeros(), 1);
        DestroyScheme();
    }
}

TEST_F(PartitionCopies, InfinionChecksSpecialMarksOnlyOnLargePages) {
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    SetRows(136, {{0, 99, 90}});
    BuildInitialized(136);
    EXPECT_FALSE(Scheme()->HasSpecialBBmark());
    EXPECT_EQ(Scheme()->GetSpecialBBmark(), nullptr);
}

TEST_F(PartitionCopies, MarkOffsetsAtOrBeyondTheEndCodeAreRefused) {
    for (u32 id : {190u, 217u, 221u}) {
        SCOPED_TRACE(id);
        SetRows(id, {{0, 99, 90}});
        Host().SetSetting("Special BB Mark Valid", 1);
        Host().SetSetting("Bad Block Marker Offset", 63);  // the end code's entry
        BadBlockMgr* scheme = Build(id);
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        DestroyScheme();
    }
}

// 221 programs pages 0 to (count - pages of the full data blocks) of the last
// data block of partitions 5 onwards; earlier partitions and other blocks are
// served whole.
TEST_F(PartitionCopies, HarmanV2ValidPageCount) {
    std::vector<Partition> rows;
    for (u32 j = 0; j < 4; ++j) rows.push_back({10 * j, 10 * j + 9, 3});
    rows.push_back({100, 109, 3});  // partition 5: data blocks 100, 101, 102
    SetRows(221, rows);
    Host().SetSetting("QMP Partition 5 validpagecnt", 130);  // 2 * 64 + 2
    BuildInitialized(221);
    auto window = ImageWindow(0, 110);
    auto served = [&](u32 block, u32 page) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        u8* data[MAX_SOCKETS] = {};
        Scheme()->PageDataGet(block, page, mode, data, window->info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
        return data[0] != nullptr;
    };
    struct Case {
        u32 block, page;
        bool served;
    };
    const Case cases[] = {
        {102, 0, true}, {102, 2, true}, {102, 3, false}, {102, 63, false},
        {101, 63, true},  // a full data block
        {2, 63, true},    // partition 1's last data block: no count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.block) + ":" + std::to_string(c.page));
        EXPECT_EQ(served(c.block, c.page), c.served);
    }
}

TEST_F(PartitionCopies, HarmanV2ReadsNoCountForFewerThanFivePartitions) {
    SetRows(221, {{0, 99, 90}, {100, 1023, 500}});
    BuildInitialized(221);  // no validpagecnt setting exists; none is asked for
    for (const std::string& name : Host().SettingQueries())
        EXPECT_EQ(name.find("validpagecnt"), std::string::npos) << name;
}

}  // namespace
