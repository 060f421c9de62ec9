// Schemes 99 and 157 end to end: whole nandjob program jobs with their
// conformance fixtures' settings on an image that carries a valid placement table,
// checked from the device dumps against the layout worked out here.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceGeometry.h"
#include "JobOptions.h"
#include "JobRunner.h"
#include "MtkFixture.h"
#include "MtkSpareCodes.h"
#include "PageDump.h"
#include "ScopedTempDir.h"
#include "SettingsFile.h"

namespace {

using namespace nandjob;

// The fixture's layout: code blocks 0-5, file-system area from 10 with 8
// data blocks, pattern block 18, placement table in block 19.
constexpr u32 kFs = 10, kData = 8, kPatternBlock = 18, kTableBlock = 19;

// The fixture image: every main byte names its page, spare bytes erased,
// and the placement table 0..7 opening block 19.
std::vector<u8> FixtureImage() {
    std::vector<u8> image = mtktest::ImageWithPlacementTable(kTableBlock, kPagesPerBlock, kPageBytes, {});
    for (u32 page = 0; page < kTableBlock * kPagesPerBlock; ++page)
        for (u32 i = 0; i < kMainBytes; ++i) image[size_t(page) * kPageBytes + i] = u8(page * 7 + i * 13 + (i >> 8));
    std::vector<u8> table = mtktest::ImageWithPlacementTable(0, 1, kPageBytes, mtktest::Ascending(kData));
    std::copy(table.begin(), table.end(), image.begin() + size_t(kTableBlock) * kBlockBytes);
    return image;
}

struct Job {
    JobResult result;
    std::map<int, std::map<u32, std::vector<u8>>> pages;  // host socket -> device page -> bytes

    const std::vector<u8>* Page(int socket, u32 block, u32 page) const {
        auto s = pages.find(socket);
        if (s == pages.end()) return nullptr;
        auto p = s->second.find(block * kPagesPerBlock + page);
        return p == s->second.end() ? nullptr : &p->second;
    }
};

Job RunProgramJob(const std::map<int, std::vector<u32>>& bad, const std::string& name, u32 scheme = 99) {
    JobOptions options;
    SettingsFileContent fixture;
    std::string error;
    EXPECT_TRUE(ReadSettingsFile(std::string(NANDMOD_SOURCE_DIR) + "/tests/conformance/fixtures/" + std::to_string(scheme) + ".txt",
                                 fixture, error))
        << error;
    options.settings = fixture.numbers;
    options.settings["Bad block handling type"] = scheme;
    options.hasImageData = true;
    options.imageData = FixtureImage();
    options.badBlocks = bad;
    options.quiet = true;
    options.outDir = testsupport::TestTempDir().File("mtk" + std::to_string(scheme) + "-" + name);
    std::filesystem::remove_all(options.outDir);
    std::ostringstream terminal;
    Job job;
    job.result = RunJob(options, terminal);
    for (int s = 1; s <= 4; ++s) {
        std::vector<DumpedPage> dump;
        if (!ReadPageDump(options.outDir + "/socket-" + std::to_string(s) + ".pages", dump, error)) continue;
        for (auto& p : dump) job.pages[s][p.page] = p.bytes;
    }
    return job;
}

std::vector<u8> ImagePage(const std::vector<u8>& image, u32 block, u32 page) {
    auto at = image.begin() + (size_t(block) * kPagesPerBlock + page) * kPageBytes;
    return std::vector<u8>(at, at + kPageBytes);
}

std::vector<u8> Main(const std::vector<u8>& page) { return std::vector<u8>(page.begin(), page.begin() + kMainBytes); }

u32 Le32(const std::vector<u8>& page, u32 at) {
    return u32(page[at]) | u32(page[at + 1]) << 8 | u32(page[at + 2]) << 16 | u32(page[at + 3]) << 24;
}

TEST(MtkFileTransJob, ProgramsTheFixtureImageWithItsPlacementTable) {
    // Host socket 1 is clean; socket 2 has bad block 2 in the code area and
    // bad blocks 10 and 13 in the file-system region.
    Job job = RunProgramJob({{2, {2, 10, 13}}}, "layout");
    ASSERT_EQ(job.result.exitStatus, kExitPass) << job.result.message;
    const std::vector<u8> image = FixtureImage();

    struct Expect {
        int socket;
        u32 imageBlock, deviceBlock;
    };
    const Expect cases[] = {
        {1, 1, 1},  {1, 5, 5},   {1, 10, 11}, {1, 17, 18}, {1, 18, 10},
        {2, 1, 1},  {2, 2, 3},   {2, 5, 6},   // code blocks past bad block 2
        {2, 18, 11},                          // pattern block past bad block 10
        {2, 10, 12}, {2, 11, 14}, {2, 17, 20},  // data blocks past 13
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE("socket " + std::to_string(c.socket) + " image block " + std::to_string(c.imageBlock));
        const auto* page = job.Page(c.socket, c.deviceBlock, 1);
        ASSERT_NE(page, nullptr);
        if (c.imageBlock != kPatternBlock) {
            EXPECT_EQ(Main(*page), Main(ImagePage(image, c.imageBlock, 1)));
        }
    }
    // The gap and the placement table block are not programmed.
    for (u32 block : {6u, 7u, 8u, 9u}) EXPECT_EQ(job.Page(1, block, 1), nullptr) << block;
    EXPECT_EQ(job.Page(1, kFs + kData + 1 + 1, 0), nullptr);

    // Pattern pages: bad blocks in the region + 12.
    EXPECT_EQ(Le32(*job.Page(1, 10, 0), 64), 12u);
    EXPECT_EQ(Le32(*job.Page(2, 11, 0), 64), 14u);
    EXPECT_EQ(Le32(*job.Page(2, 11, 0), kMainBytes + 4), 14u);
    // The block table of partition 2 (block 3, page 0) names blocks 4-6.
    const auto& table = *job.Page(2, 4, 0);  // image block 3 is device block 4 on socket 2
    EXPECT_EQ(Le32(table, 0), 5u);
    EXPECT_EQ(Le32(table, 8), 7u);
    // The list page: partition 2's first block; boot header: blocks 1 and 2.
    EXPECT_EQ(Le32(*job.Page(2, 4, 63), 8), 4u);
    EXPECT_EQ(Le32(*job.Page(1, 3, 63), 8), 3u);
    const auto& boot = *job.Page(2, 0, 0);
    EXPECT_EQ(boot[50] | boot[51] << 8, 1);
    EXPECT_EQ(boot[52] | boot[53] << 8, 3);
    u8 ecc[4];
    MtkSpareCodes::GetECCVal(boot.data() + 1536, ecc);
    EXPECT_EQ(std::vector<u8>(boot.begin() + kMainBytes + 56, boot.begin() + kMainBytes + 60), std::vector<u8>(ecc, ecc + 4));
}

TEST(MtkFileTransJob, ASocketWhoseCodeBlocksReachTheFileSystemAreaFails) {
    // Five bad blocks among 1-9 push code block 5 onto block 10.
    Job job = RunProgramJob({{3, {1, 2, 3, 4, 6}}}, "overrun");
    EXPECT_EQ(job.result.exitStatus, kExitFailed);
    bool failed = false;
    for (const auto& op : job.result.operations)
        for (const auto& fail : op.socketFails) failed |= fail.mask == (1u << (4 - 3));
    EXPECT_TRUE(failed);
    EXPECT_NE(job.Page(1, 10, 0), nullptr);  // the other sockets are programmed
}

TEST(MtkFileTransJob, TheFdm45FixtureProgramsTheSameLayoutWithSpareLayoutTwo) {
    Job job = RunProgramJob({{2, {2, 10, 13}}}, "fdm45", 157);
    ASSERT_EQ(job.result.exitStatus, kExitPass) << job.result.message;
    const std::vector<u8> image = FixtureImage();
    EXPECT_EQ(Main(*job.Page(2, 20, 1)), Main(ImagePage(image, 17, 1)));
    const auto& pattern = *job.Page(2, 11, 0);
    EXPECT_EQ(Le32(pattern, 64), 14u);
    u8 ecc[3];
    MtkSpareCodes::make_ecc_256_ECC2(ecc, pattern.data() + 256);
    EXPECT_EQ(std::vector<u8>(pattern.begin() + kMainBytes + 11, pattern.begin() + kMainBytes + 14),
              std::vector<u8>(ecc, ecc + 3));
    EXPECT_EQ(Le32(*job.Page(2, 4, 63), 88), 1u);  // C - 1 as a u32
}

}  // namespace
