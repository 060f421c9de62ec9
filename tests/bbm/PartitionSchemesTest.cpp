// The multiple-partition schemes: Qualcomm (26), generic (116) and X-Loader
// skip (114): program selection, block maps, shortages, mark-code tables and
// the refusal of layouts whose arithmetic would wrap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BBMgr_GenericMPF.h"
#include "BBMgr_QualcommMPF.h"
#include "DebugPrint.h"
#include "SchemeFixture.h"
#include "SourceLines.h"

namespace {

using bbmtest::Partition;

constexpr u32 kUnused = 0xFFFFFFFF;
const Partition kUnusedRow = {kUnused, kUnused, kUnused};

std::vector<u32> Blocks(std::initializer_list<std::pair<u32, u32>> ranges) {
    std::vector<u32> blocks;
    for (auto r : ranges)
        for (u32 b = r.first; b < r.second; ++b) blocks.push_back(b);
    return blocks;
}

// An error raised for a scheme names the scheme's file and a line of that
// file where the scheme raises or hands its place to a shared helper.
void ExpectRaisedInSchemeFile(const sim::HostException& e, const char* source) {
    const std::string line = platform_test::LineText(source, int(e.line));
    EXPECT_TRUE(line.find("BB_HERE") != std::string::npos || line.find("ErrorRaise") != std::string::npos ||
                line.find("SourcePlace{__LINE__") != std::string::npos)
        << source << ":" << e.line << " is \"" << line << "\"";
}

std::vector<u16> Codes(const u16* table) {
    std::vector<u16> codes;
    for (u32 i = 0; table && i < 200; ++i) {
        codes.push_back(table[i]);
        if (table[i] == 15) break;
    }
    return codes;
}

class Partitions : public bbmtest::SchemeFixture {
protected:
    // The two-partition layout of the worked examples.
    void TwoPartitions() { SetPartitions({{0, 99, 90}, {100, 1023, 500}}); }
    std::vector<u32> Deselected() { return Host().BlocksFlagOff(1, geometry.devBlocks); }
};

// ---------------------------------------------------------------- scheme 26

TEST_F(Partitions, QualcommDeselectsTheGapsWithOneCommitPerPartition) {
    TwoPartitions();
    BuildInitialized(26);
    EXPECT_EQ(Deselected(), Blocks({{90, 100}, {600, 1024}}));
    EXPECT_EQ(Host().CommitBlockFlagsCount(), 16u);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1024u);
}

TEST_F(Partitions, QualcommAcceptsAnUnusedPartitionBetweenUsedOnes) {
    SetPartitions({{0, 99, 90}, kUnusedRow, {200, 299, 50}});
    BuildInitialized(26);
    // Only the data of partitions 1 and 3 stays selected.
    EXPECT_EQ(Deselected(), Blocks({{90, 200}, {250, 1024}}));
    EXPECT_EQ(Host().CommitBlockFlagsCount(), 16u);
    EXPECT_FALSE(PowerUp({}));
    EXPECT_EQ(Translate(200)[0], 200u);
    EXPECT_EQ(Translate(150)[0], kUnused);
}

TEST_F(Partitions, QualcommLastPartitionUsedDeselectsTheDeviceTail) {
    std::vector<Partition> rows(16, kUnusedRow);
    rows[0] = {0, 9, 5};
    rows[15] = {100, 199, 60};
    SetPartitions(rows);
    BuildInitialized(26);
    EXPECT_EQ(Deselected(), Blocks({{5, 100}, {160, 1024}}));
}

TEST_F(Partitions, BlockMapsSkipEachSocketsBadBlocks) {
    SetPartitions({{0, 99, 90}, {200, 1023, 500}});
    BuildInitialized(26);
    EXPECT_FALSE(PowerUp({{5, 6}, {}, {}, {300}}));
    struct Case {
        u32 logical;
        std::array<u32, 4> physical;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0}},       {4, {4, 4, 4, 4}},         {5, {7, 5, 5, 5}},
        {99, {101, 99, 99, 99}},  // reserve blocks may map past the range
        {150, {kUnused, kUnused, kUnused, kUnused}},  // between the partitions
        {299, {299, 299, 299, 299}}, {300, {300, 300, 300, 301}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logical);
        EXPECT_EQ(Translate(c.logical), c.physical);
    }
    auto* scheme = static_cast<BBMgr_QualcommMPF*>(Scheme());
    EXPECT_EQ(scheme->m_PartBadBlocks[0][0], 2u);
    EXPECT_EQ(scheme->m_PartBadBlocks[0][1], 0u);
    EXPECT_EQ(scheme->m_PartBadBlocks[3][1], 1u);
}

TEST_F(Partitions, APartitionAtBlockZeroOnASocketWithoutBadBlocks) {
    // Unused list slots hold 0: the walk must not take them for bad block 0.
    TwoPartitions();
    BuildInitialized(26);
    EXPECT_FALSE(PowerUp({{}, {500}, {}, {}}));
    EXPECT_EQ(Translate(0), (std::array<u32, 4>{0, 0, 0, 0}));
    EXPECT_EQ(Translate(1), (std::array<u32, 4>{1, 1, 1, 1}));
}

TEST_F(Partitions, TooManyBadBlocksInAPartitionFailJustThatSocket) {
    struct Case {
        u32 id;
        u32 bad;  // in [1, bad] on socket index 1
        const char* line;
    };
    const Case cases[] = {
        {26, 10, nullptr},  // 10 <= 100 - 90 reserve blocks
        {26, 11, "Not enough blocks in partition 0 on SKT 3 \n"},
        {116, 10, nullptr},
        {116, 11, "Not enough blocks in partition 0 on DUT3 \n"},
        {114, 11, "Not enough blocks in partition 0 on DUT3 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " with " + std::to_string(c.bad));
        Host().ResetSockets();
        TwoPartitions();
        BuildInitialized(c.id);
        Host().ClearEventLog();
        const size_t before = Host().SocketFailReports().size();
        EXPECT_FALSE(PowerUp({{}, Blocks({{1, 1 + c.bad}}), {}, {}}));
        const auto& reports = Host().SocketFailReports();
        if (!c.line) {
            EXPECT_EQ(reports.size(), before);
            continue;
        }
        EXPECT_EQ(Host().EventLog().back(), c.line);
        ASSERT_EQ(reports.size(), before + 1);
        EXPECT_EQ(reports.back().op, AlgorithmTypes::READ);
        EXPECT_EQ(reports.back().mask, 0x2);
        EXPECT_EQ(reports.back().address, 0u);
        EXPECT_EQ(reports.back().detail, 1u);
        // The others are mapped and go on.
        EXPECT_EQ(Translate(0)[0], 0u);
        EXPECT_EQ(Host().FailedMask(), 0x2);
    }
}

TEST_F(Partitions, RefusedSettings) {
    struct Case {
        const char* what;
        std::vector<Partition> rows;
        const char* message;
    };
    // Scheme 26 counts the blocks it deselects from one partition's data end
    // to the next one's Start, so it refuses data that reaches past the next
    // Start; 116 takes that too (PartitionRangesServedAsTheyAre).
    const Case cases[] = {
        {"end beyond the device", {{0, 1025, 10}}, "Partition End Address exceeds device size."},
        {"data past the next start", {{0, 99, 90}, {50, 200, 10}}, "Partition Start Address is invalid value."},
        {"descending partitions", {{500, 600, 10}, {100, 200, 10}}, "Partition Start Address is invalid value."},
        {"data overlap across a hole", {{0, 99, 90}, kUnusedRow, {80, 200, 10}},
         "Partition Start Address is invalid value."},
    };
    for (u32 id : {26u, 116u}) {
        for (const Case& c : cases) {
            if (id == 116 && c.message != std::string("Partition End Address exceeds device size.")) continue;
            SCOPED_TRACE(std::to_string(id) + ": " + c.what);
            SetPartitions(c.rows);
            BadBlockMgr* scheme = Build(id);
            const u32 flagCalls = Host().SetBlockFlagCount();
            sim::HostException e = Raised([&] { scheme->Initialize(); });
            EXPECT_EQ(e.code, 553u);
            EXPECT_EQ(e.message, c.message);
            EXPECT_EQ(e.file, id == 26 ? "..\\BBMgr_QualcommMPF" : "..\\BBMgr_GenericMPF");
            ExpectRaisedInSchemeFile(e, id == 26 ? "bbm/BBMgr_QualcommMPF.cpp" : "bbm/BBMgr_GenericMPF.cpp");
            EXPECT_EQ(Host().SetBlockFlagCount(), flagCalls);  // refused before any selection changes
        }
    }
}

// Ranges may share reserve blocks when each Start lies at or beyond the
// previous partition's data end. Only a socket whose bad blocks push the
// first partition's data onto the second's fails; the others are served.
TEST_F(Partitions, RangesOverlappingInTheirReserveFailOnlyASocketWhoseDataMeet) {
    for (u32 id : {26u, 116u, 114u}) {
        SCOPED_TRACE(id);
        Host().ResetSockets();
        SetPartitions({{0, 99, 50}, {60, 200, 10}});
        BuildInitialized(id);
        EXPECT_EQ(Deselected(), Blocks({{50, 60}, {70, 1024}}));
        Host().ClearEventLog();
        const size_t before = Host().SocketFailReports().size();
        // Socket 1: ten bad blocks push logical 49 to block 59, below the
        // second partition. Socket 2: eleven push it to block 60, where
        // logical 60 goes too.
        EXPECT_FALSE(PowerUp({{}, Blocks({{1, 11}}), Blocks({{1, 12}}), {}}));
        EXPECT_EQ(Translate(49), (std::array<u32, 4>{49, 59, 60, 49}));
        EXPECT_EQ(Translate(60), (std::array<u32, 4>{60, 60, 60, 60}));
        const auto& reports = Host().SocketFailReports();
        ASSERT_EQ(reports.size(), before + 1);
        EXPECT_EQ(reports.back().mask, 0x4);
        EXPECT_EQ(reports.back().detail, 1u);
        EXPECT_EQ(Host().EventLog().back(), "Partitions 0 and 1 would share block 60 on DUT2 \n");  // 4 - 2
        EXPECT_EQ(Host().FailedMask(), 0x4);
    }
}

// A socket that the list checks failed already (more bad blocks than the
// list holds) gets no second failure for data that would meet.
TEST_F(Partitions, ASocketFailedByTheListChecksIsNotFailedTwice) {
    SetPartitions({{0, 99, 50}, {60, 200, 10}});
    BuildInitialized(26);
    Host().ClearEventLog();
    EXPECT_FALSE(PowerUp({{}, {}, {}, Blocks({{1, 22}})}));  // 21 bad, 20 listed
    ASSERT_EQ(Host().SocketFailReports().size(), 1u);
    EXPECT_EQ(Host().SocketFailReports().back().mask, 0x8);
    for (const std::string& line : Host().EventLog()) EXPECT_EQ(line.find("would share"), std::string::npos) << line;
}

// The generic scheme selects each partition's data itself and counts no
// gaps: partitions in descending block order are served, each mapped in its
// own range.
TEST_F(Partitions, GenericServesPartitionsInAnyBlockOrder) {
    SetPartitions({{500, 600, 10}, {100, 200, 10}});
    BuildInitialized(116);
    std::vector<u32> expected = Blocks({{0, 100}, {110, 500}, {510, 1024}});
    EXPECT_EQ(Deselected(), expected);
    EXPECT_FALSE(PowerUp({{}, {100, 501}, {}, {}}));
    EXPECT_EQ(Translate(100), (std::array<u32, 4>{100, 101, 100, 100}));
    EXPECT_EQ(Translate(501), (std::array<u32, 4>{501, 502, 501, 501}));
    EXPECT_TRUE(Host().SocketFailReports().empty());
}

TEST_F(Partitions, MissingPartitionSetting) {
    for (u32 id : {26u, 116u}) {
        SCOPED_TRACE(id);
        TwoPartitions();
        Host().RemoveSetting("QMP Partition 7 Length");
        BadBlockMgr* scheme = Build(id);
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "Missing parameter: QMP Partition 7 Length");
        EXPECT_EQ(e.file, id == 26 ? "..\\BBMgr_QualcommMPF" : "..\\BBMgr_GenericMPF.h");
        ExpectRaisedInSchemeFile(e, id == 26 ? "bbm/BBMgr_QualcommMPF.cpp" : "bbm/BBMgr_GenericMPF.cpp");
    }
}

TEST_F(Partitions, EndAtTheBlockCountStopsTheMapping) {
    for (u32 id : {26u, 116u}) {
        SCOPED_TRACE(id);
        SetPartitions({{0, 1024, 10}});
        BuildInitialized(id);
        sim::HostException e = Raised([&] { PowerUp({}); });
        EXPECT_EQ(e.code, 32u);
        EXPECT_EQ(e.message, "assert failed: endPart<m_dev_blocks");
    }
}

TEST_F(Partitions, BlockMapsThatCannotBeAllocatedAreRefused) {
    TwoPartitions();
    BadBlockMgr* scheme = Build(26);
    Host().SetMemAllocFailAt(2);  // the second socket's map
    sim::HostException e = Raised([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 553u);
}

TEST_F(Partitions, QualcommMarkCodeTable) {
    struct Case {
        const char* what;
        u32 mainWords, spareWords;
        u8 width;
        bool valid;
        u32 offset, masks;
        std::vector<std::pair<u32, u16>> set;  // entries other than 0 and the end
        u32 entries;
    };
    const Case cases[] = {
        {"8-bit large page", 2048, 64, 8, false, 0, 0, {{0, 3}}, 64},
        {"8-bit, mark at 5", 2048, 64, 8, true, 5, 0, {{0, 3}, {5, 3}}, 64},
        {"offset ignored unless valid", 2048, 64, 8, false, 200, 0, {{0, 3}}, 64},
        {"mark just before the end code", 2048, 64, 8, true, 62, 0, {{0, 3}, {62, 3}}, 64},
        {"8-bit small page", 512, 16, 8, false, 0, 0, {{0, 3}, {5, 3}}, 16},
        {"16-bit small page", 256, 8, 16, false, 0, 0, {{0, 1}, {5, 1}}, 16},
        {"16-bit, low-byte masks", 256, 8, 16, true, 2, 1, {{0, 3}, {2, 3}, {5, 3}}, 16},
        {"16-bit, high-byte masks", 1024, 32, 16, true, 2, 2, {{0, 5}, {2, 5}}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        geometry.mainWords = c.mainWords;
        geometry.spareWords = c.spareWords;
        geometry.dataWidth = c.width;
        Host().SetSetting("Special BB Mark Valid", c.valid);
        Host().SetSetting("Bad Block Marker Offset", c.offset);
        Host().SetSetting("Bad Block Mark Masks", c.masks);
        TwoPartitions();
        BadBlockMgr* scheme = BuildInitialized(26);
        EXPECT_TRUE(scheme->HasSpecialBBmark());
        std::vector<u16> expect(c.entries, 0);
        expect.back() = 15;
        for (auto e : c.set) expect[e.first] = e.second;
        EXPECT_EQ(Codes(scheme->GetSpecialBBmark()), expect);
    }
}

TEST_F(Partitions, QualcommRefusesAMarkOffsetAtTheEndCode) {
    for (u32 offset : {63u, 64u, 1000u}) {
        SCOPED_TRACE(offset);
        Host().SetSetting("Special BB Mark Valid", 1);
        Host().SetSetting("Bad Block Marker Offset", offset);
        TwoPartitions();
        BadBlockMgr* scheme = Build(26);
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "Invalid setting for \"Bad Block Marker Offset\"");
        ASSERT_NE(scheme->GetSpecialBBmark(), nullptr);
        EXPECT_EQ(Codes(scheme->GetSpecialBBmark()).size(), 64u);  // end code intact
    }
}

TEST_F(Partitions, QualcommDestructorReturnsItsBuffers) {
    TwoPartitions();
    BuildInitialized(26);
    EXPECT_EQ(Host().LiveAllocations(), 5u);  // four maps and the code table
    sim::DebugPrint::Clear();
    DestroyScheme();
    EXPECT_EQ(Host().LiveAllocations(), 0u);
    EXPECT_EQ(sim::DebugPrint::Text(),
              "BBMgr_QualcommMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

// ---------------------------------------------------------------- schemes 116 and 114

TEST_F(Partitions, GenericSelectsExactlyThePartitionData) {
    TwoPartitions();
    Host().SetAllBlockFlags(1, false);  // whatever the host had selected
    BuildInitialized(116);
    EXPECT_EQ(Deselected(), Blocks({{90, 100}, {600, 1024}}));
    EXPECT_EQ(Host().SetBlockFlagCount(), 1024u + 590u);
    EXPECT_EQ(Host().CommitBlockFlagsCount(), 0u);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
}

TEST_F(Partitions, GenericStartAndLengthChecks) {
    struct Case {
        const char* what;
        Partition row;
        const char* message;  // null = accepted
    };
    const Case cases[] = {
        {"start at the block count, empty", {1024, 1023, 0}, nullptr},
        {"start beyond the device", {1025, 1023, 0}, "Partition Start Address is invalid value."},
        {"negative start", {0x80000000, 1023, 0}, "Partition Start Address is invalid value."},
        {"data past the device end", {1000, 1023, 30}, "Partition Length is invalid value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPartitions({c.row});
        BadBlockMgr* scheme = Build(116);
        if (!c.message) {
            scheme->Initialize();
            EXPECT_EQ(Deselected().size(), 1024u);
            continue;
        }
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
    }
}

// Ranges that overlap, run backwards or come in any order, and data that
// runs past its End, are served (116 and 114 check only Start and
// Start + Length; 26 refuses data past the next Start); a socket fails (one
// line, its own report) only where a data block the job programs has no
// device block of its own there: none at all, or one that another data
// block takes.
TEST_F(Partitions, PartitionRangesServedAsTheyAre) {
    struct Case {
        const char* what;
        bool qualcommToo;
        std::vector<Partition> rows;
        bbmtest::BadBlocks bad;
        std::vector<std::pair<u32, u32>> map;  // logical, device on socket index 0
        u8 failed;                             // socket mask
        u32 failedBlock;
    };
    const Case cases[] = {
        {"overlapping ranges, data apart", true, {{0, 199, 50}, {100, 299, 50}}, {{5}, {150}}, {{5, 6}, {100, 100}},
         0, 0},
        {"descending ranges", false, {{500, 600, 10}, {100, 200, 10}}, {{501}}, {{500, 500}, {501, 502}, {100, 100}},
         0, 0},
        {"overlap across a hole", true, {{0, 99, 90}, kUnusedRow, {99, 200, 10}}, {}, {{89, 89}, {99, 99}}, 0, 0},
        {"a backward range without data", true, {{100, 50, 0}, {200, 300, 10}}, {}, {{200, 200}}, 0, 0},
        {"data pushed onto the next partition's", false, {{0, 199, 120}, {100, 299, 50}}, {{5}},
         {{99, 100}, {100, 100}}, 0x1, 100},
        {"data past its End in no range", true, {{0, 99, 101}}, {}, {{99, 99}}, 0xF, 100},
    };
    for (u32 id : {116u, 114u, 26u}) {
        for (const Case& c : cases) {
            if (id == 26 && !c.qualcommToo) continue;
            SCOPED_TRACE(std::to_string(id) + ": " + c.what);
            Host().ResetSockets();
            Host().SetAllBlockFlags(1, true);  // 26 only deselects
            SetPartitions(c.rows);
            BuildInitialized(id);
            Host().ClearEventLog();
            const size_t before = Host().SocketFailReports().size();
            PowerUp(c.bad);
            for (auto m : c.map) EXPECT_EQ(Translate(m.first)[0], m.second) << m.first;
            EXPECT_EQ(Host().FailedMask(), c.failed);
            size_t failures = 0;
            for (int s = 0; s < MAX_SOCKETS; ++s) failures += (c.failed >> s) & 1;
            EXPECT_EQ(Host().SocketFailReports().size(), before + failures);
            if (c.failed & 1) {
                // One line names the socket: the data's own shortage, or the
                // shared mapping's "would share" when it meets the next
                // partition's data first.
                EXPECT_EQ(EventLogLines("Image block " + std::to_string(c.failedBlock) +
                                        " has no free good block on DUT4") +
                              EventLogLinesWith("would share block " + std::to_string(c.failedBlock) +
                                                      " on DUT4"),
                          1);
            }
            DestroyScheme();
        }
    }
}

TEST_F(Partitions, GenericMarkCodeTable) {
    struct Case {
        u32 mainWords, spareWords;
        u8 width;
        bool hasMarks;
        std::vector<u16> codes;
    };
    const Case cases[] = {
        {256, 8, 16, true, {1, 0, 0, 0, 0, 1, 15}},
        {512, 16, 8, true, {3, 0, 0, 0, 0, 3, 15}},
        {2048, 64, 8, false, {3, 0, 0, 0, 0, 3, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainWords);
        geometry.mainWords = c.mainWords;
        geometry.spareWords = c.spareWords;
        geometry.dataWidth = c.width;
        TwoPartitions();
        BadBlockMgr* scheme = BuildInitialized(116);
        EXPECT_EQ(scheme->HasSpecialBBmark(), c.hasMarks);
        EXPECT_EQ(Codes(scheme->GetSpecialBBmark()), c.codes);
    }
}

TEST_F(Partitions, XLoaderSkipIsTheGenericSchemeUnderItsOwnName) {
    const bbmtest::BadBlocks bad = {{5, 6}, {}, {150}, {99}};
    std::vector<std::array<u32, 4>> maps[2];
    std::vector<u32> deselected[2];
    std::string traces[2];
    const u32 ids[2] = {116, 114};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(ids[k]);
        TwoPartitions();
        Host().SetAllBlockFlags(1, true);
        Host().ClearEventLog();
        BuildInitialized(ids[k]);
        EXPECT_EQ(Host().EventLog().front(),
                  std::string("Bad blocking scheme = ") + (k ? "X-Loader Skip" : "Generic Multiple Partition"));
        deselected[k] = Deselected();
        EXPECT_FALSE(PowerUp(bad));
        for (u32 logical = 0; logical < 1024; ++logical) maps[k].push_back(Translate(logical));
        sim::DebugPrint::Clear();
        DestroyScheme();
        traces[k] = sim::DebugPrint::Text();
    }
    EXPECT_EQ(maps[0], maps[1]);
    EXPECT_EQ(deselected[0], deselected[1]);
    EXPECT_EQ(maps[0][5], (std::array<u32, 4>{7, 5, 5, 5}));
    EXPECT_EQ(traces[0], "BBMgr_GenericMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(traces[1], traces[0]);  // no line of its own
}

}  // namespace

namespace {

// The mark-code table knows only 8- and 16-bit devices; any other width is
// refused with the error of the scheme that builds the table.
TEST_F(Partitions, AWidthOtherThan8Or16IsRefused) {
    struct Case {
        u32 id;
        const char* file;
    };
    const Case cases[] = {
        {26, "..\\BBMgr_QualcommMPF"},
        {116, "..\\BBMgr_GenericMPF"},
        {114, "..\\BBMgr_GenericMPF"},  // 114 is the generic scheme under another id
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        geometry.dataWidth = 32;
        TwoPartitions();
        BadBlockMgr* scheme = Build(c.id);
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "device data width specified niether 16 nor 8!?");
        EXPECT_EQ(e.file, c.file);
        DestroyScheme();
    }
}

}  // namespace
