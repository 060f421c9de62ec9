// Whole jobs (erase, blank check, program, verify) on the three FPGA
// generations: the standard FPGA's plain data paths, the accelerated FPGA's
// page engine and the streamed FPGA with the image offered as a stream. The
// same job must leave the same device contents and make the same socket
// reports on all three.
#include <algorithm>

#include "FastFixture.h"

namespace fastpath {
namespace {

constexpr int kErase = 2;
constexpr int kProgram = 3;
constexpr int kVerify = 5;

struct JobCase {
    const char* what;
    JobFaults faults;
    int programResult;
    std::vector<Report> expected;
};

class FastPathJob : public FastFixture {};

TEST_F(FastPathJob, SameJobSameDevicesOnEveryGeneration) {
    constexpr u32 kBlocks = 3;
    constexpr u32 kWindow = 2;
    constexpr u32 kDump = 6;
    // Socket index s is host socket 4 - s; a report's address is
    // logical block << 12 | page.
    const JobCase cases[] = {
        {"clean devices", {}, 0, {}},
        {"factory bad blocks moved around", {{{1, {1}}, {2, {1, 3}}}, {}, {}, {}, 0}, 0, {}},
        {"program failure fails its socket at the block's first page", {{}, {{0, 1}}, {}, {}, 0}, 0,
         {{kProgram, 0x1, 1u << 12 | 0}}},
        {"erase failure fails its socket", {{}, {}, {{3, 2}}, {}, 0}, 0, {{kErase, 0x8, 2u << 12}}},
        {"bit flips fail their socket's verify at the first page", {{}, {}, {}, {2}, 0}, 0,
         {{kVerify, 0x4, 0}}},
        {"a stop request at the program's first check", {{}, {}, {}, {}, 1}, 1, {}},
    };
    for (const JobCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<JobOutcome> outcomes;
        const Generation generations[] = {Generation::kStandard, Generation::kAccelerated, Generation::kStreamed};
        for (Generation generation : generations) {
            SCOPED_TRACE(GenerationName(generation));
            const bool stream = generation == Generation::kStreamed;
            outcomes.push_back(RunJob(generation, stream, c.faults, kBlocks, kWindow, kDump));
            const JobOutcome& out = outcomes.back();
            ASSERT_GE(out.results.size(), 3u);
            EXPECT_EQ(out.results[0].second, 0) << "erase";
            EXPECT_EQ(out.results[1].second, 0) << "blank";
            EXPECT_EQ(out.results[2].second, c.programResult) << "program";
            if (c.programResult == 0) {
                ASSERT_EQ(out.results.size(), 4u);
                EXPECT_EQ(out.results[3].second, 0) << "verify";
            }
            EXPECT_EQ(out.reports, c.expected);
        }
        for (size_t g = 1; g < outcomes.size(); ++g) {
            SCOPED_TRACE(GenerationName(generations[g]));
            for (int s = 0; s < MAX_SOCKETS; ++s) {
                EXPECT_TRUE(outcomes[g].contents[s] == outcomes[0].contents[s]) << "socket index " << s;
            }
        }
    }
}

// Where the image lands is worked out from the skip rule itself: logical
// block k goes to the k-th good device block of each socket.
TEST_F(FastPathJob, ImageLandsAroundBadBlocksOnTheFastPaths) {
    const Generation generations[] = {Generation::kAccelerated, Generation::kStreamed};
    for (Generation generation : generations) {
        SCOPED_TRACE(GenerationName(generation));
        JobFaults faults;
        faults.factoryBad = {{1, {1}}, {2, {1, 3}}};
        const bool stream = generation == Generation::kStreamed;
        JobOutcome out = RunJob(generation, stream, faults, 3, 2, 6);
        const std::vector<u32> expectedBlocks[MAX_SOCKETS] = {{0, 1, 2}, {0, 2, 3}, {0, 2, 4}, {0, 1, 2}};
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            for (u32 logical = 0; logical < 3; ++logical) {
                const u32 device = expectedBlocks[s][logical];
                bool same = std::equal(out.contents[s].begin() + std::ptrdiff_t(device) * kBlockBytes,
                                       out.contents[s].begin() + std::ptrdiff_t(device + 1) * kBlockBytes,
                                       ImagePage(logical, 0));
                EXPECT_TRUE(same) << "socket index " << s << " logical block " << logical;
            }
        }
    }
}

}  // namespace
}  // namespace fastpath
