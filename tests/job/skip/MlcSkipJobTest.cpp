// The MLC skip schemes on whole jobs through nandjob's code path: the pages
// they leave out stay erased on the devices and are never programmed, and
// scheme 139 programs an all-0xFF page when the host programs with verify.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DeviceGeometry.h"
#include "JobHost.h"
#include "JobOptions.h"
#include "SimProgrammer.h"

using namespace nandjob;

namespace {

constexpr u32 kImageBlocks = 3;
// Image block 1, page 3 is all 0xFF, main and spare area.
constexpr u32 kBlankPage = 1 * kPagesPerBlock + 3;

std::vector<u8> TestImage() {
    std::vector<u8> image(size_t(kImageBlocks) * kBlockBytes);
    for (size_t page = 0; page < size_t(kImageBlocks) * kPagesPerBlock; ++page) {
        u8* at = &image[page * kPageBytes];
        for (u32 i = 0; i < kPageBytes; ++i) at[i] = u8(page * 31 + i * 7 + (i >> 9) + 1);
        at[kMainBytes] = 0xFF;
        if (page == kBlankPage)
            for (u32 i = 0; i < kPageBytes; ++i) at[i] = 0xFF;
    }
    return image;
}

struct MlcJob {
    JobResult result;
    std::set<u32> storedPages;               // socket 1's pages that are not erased
    std::vector<u32> programCounts;          // socket 1's program count per device page of blocks 0-2
};

MlcJob RunJob(u32 scheme, std::vector<std::string> operations) {
    std::vector<std::string> args = {"--scheme", std::to_string(scheme), "--quiet"};
    args.insert(args.end(), operations.begin(), operations.end());
    JobOptions options;
    ParseOutcome parsed = ParseJobOptions(args, options);
    EXPECT_EQ(parsed.status, ParseStatus::Run) << parsed.message;
    options.hasImageData = true;
    options.imageData = TestImage();
    std::vector<u8> image = options.imageData;
    const u64 bytes = image.size();
    JobHost job(options, std::move(image), bytes);
    MlcJob run;
    run.result = job.Run(nullptr, true);
    for (const DumpedPage& page : job.Dumps().at(1)) run.storedPages.insert(page.page);
    // Host socket 1 is socket index 3.
    const sim::NandDevice* device = sim::SimProgrammer::Current()->Device(3);
    for (u32 p = 0; p < kImageBlocks * kPagesPerBlock; ++p) run.programCounts.push_back(device->ProgramCount(p));
    return run;
}

TEST(MlcSkipJob, FixedPagesOfBlockZeroStayErasedAndTheJobPasses) {
    struct Case {
        u32 scheme;
        u32 first, last;  // block 0's pages left out
    };
    const Case cases[] = {{98, 2, 5}, {138, 4, 9}, {176, 4, 9}, {186, 4, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        MlcJob job = RunJob(c.scheme, {"erase", "blank", "program", "verify"});
        EXPECT_EQ(job.result.exitStatus, kExitPass) << job.result.message;
        for (u32 p = 0; p < kPagesPerBlock; ++p) {
            const bool leftOut = p >= c.first && p <= c.last;
            EXPECT_EQ(job.storedPages.count(p), leftOut ? 0u : 1u) << "page " << p;
            EXPECT_EQ(job.programCounts[p], leftOut ? 0u : 1u) << "page " << p;
        }
        // Block 1 is programmed in full (its blank page too, as ones).
        for (u32 p = kPagesPerBlock; p < 2 * kPagesPerBlock; ++p) EXPECT_EQ(job.programCounts[p], 1u) << p;
    }
}

TEST(MlcSkipJob, BlankPagesAreLeftOutOnlyWhileTheHostProgramsWithoutVerify) {
    // "program" alone runs as host operation 3; with a verify after it, 10.
    MlcJob programOnly = RunJob(139, {"erase", "program"});
    EXPECT_EQ(programOnly.result.exitStatus, kExitPass) << programOnly.result.message;
    EXPECT_EQ(programOnly.programCounts[kBlankPage], 0u);
    EXPECT_EQ(programOnly.programCounts[kBlankPage + 1], 1u);

    MlcJob withVerify = RunJob(139, {"erase", "program", "verify"});
    EXPECT_EQ(withVerify.result.exitStatus, kExitPass) << withVerify.result.message;
    EXPECT_EQ(withVerify.programCounts[kBlankPage], 1u);
    EXPECT_EQ(withVerify.storedPages.count(kBlankPage), 0u);  // ones programmed leave it erased
}

}  // namespace
