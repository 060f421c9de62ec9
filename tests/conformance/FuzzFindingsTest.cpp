// Settings and image bytes the scheme fuzzer found a scheme mishandling,
// replayed as whole jobs through nandjob's job host: each must end in the
// module's own error exit, promptly (in host calls, not in time), with every
// buffer returned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DefaultImage.h"
#include "FixtureImage.h"
#include "JobHost.h"
#include "JobRunner.h"
#include "LM_Phapi.h"
#include "SchemeRules.h"
#include "SimProgrammer.h"

namespace conformance {
namespace {

struct Finding {
    const char* what;
    u32 schemeId;
    std::vector<std::pair<const char*, u32>> overrides;  // on top of the scheme's fixture
    u32 errorCode;
    const char* errorMessage;
    // Bytes written over the fixture's image at a byte offset.
    std::vector<std::pair<size_t, std::vector<u8>>> imageChanges = {};
};

// The host's own selection of the image plus one pass of a scheme over the
// device's blocks is far below this; a scheme walking block numbers beyond
// the device is far above it.
constexpr u32 kMostBlockFlagCalls = 4 * 1024;

// Runs the finding's job and checks how it ends.
void ReplayFinding(const Finding& finding) {
    SCOPED_TRACE(finding.what);
    SchemeRules rules;
    std::string error;
    ASSERT_TRUE(LoadSchemeRules(std::string(NANDMOD_SOURCE_DIR) + "/tests/conformance/fixtures/" +
                                    std::to_string(finding.schemeId) + ".txt",
                                rules, error))
        << error;
    nandjob::JobOptions options;
    options.quiet = true;
    options.settings = rules.settings;
    for (const auto& setting : finding.overrides) options.settings[setting.first] = setting.second;
    options.settings[nandjob::kSchemeSetting] = finding.schemeId;
    options.operations = {nandjob::Operation::Program};

    if (!finding.imageChanges.empty()) {
        FixtureImage fixtureImage;
        ASSERT_TRUE(fixtureImage.Build(rules, error)) << error;
        options.imageData = fixtureImage.Bytes();
        options.hasImageData = true;
        for (const auto& change : finding.imageChanges) {
            ASSERT_LE(change.first + change.second.size(), options.imageData.size());
            std::copy(change.second.begin(), change.second.end(), options.imageData.begin() + long(change.first));
        }
    }
    std::vector<u8> image;
    u64 givenBytes = 0;
    ASSERT_TRUE(nandjob::LoadJobImage(options, image, givenBytes, error)) << error;
    nandjob::JobHost job(options, std::move(image), givenBytes);
    nandjob::JobResult result = job.Run(nullptr, false);

    EXPECT_EQ(result.exitStatus, nandjob::kExitErrorExit);
    EXPECT_EQ(result.error.code, finding.errorCode);
    EXPECT_EQ(result.error.message, finding.errorMessage);
    const sim::HostStub& host = sim::SimProgrammer::Current()->Host();
    EXPECT_LE(host.SetBlockFlagCount(), kMostBlockFlagCalls);
    EXPECT_EQ(host.LiveAllocations(), 0u);
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
}

TEST(FuzzFindings, PartitionBeyondTheDeviceIsRefusedWithoutWalkingItsBlocks) {
    // A used partition whose End is left all ones (the unused marker) passes
    // the End check; its Start far beyond the device made scheme 26 take
    // some four billion gap blocks out of the host's selection. Its data
    // then ends past the device, which Initialize refuses.
    const Finding findings[] = {
        {"multiple partition, Start far beyond the device",
         26,
         {{"QMP Partition 3 Start", 0xF0000000u}, {"QMP Partition 3 End", 0xFFFFFFFFu}, {"QMP Partition 3 Length", 0}},
         553,
         "Partition Length is invalid value."},
        {"multiple partition, Start just beyond the device",
         26,
         {{"QMP Partition 3 Start", 2000}, {"QMP Partition 3 End", 0xFFFFFFFFu}, {"QMP Partition 3 Length", 0}},
         553,
         "Partition Length is invalid value."},
        {"generic multiple partition, Start far beyond the device",
         116,
         {{"QMP Partition 3 Start", 0xF0000000u}, {"QMP Partition 3 End", 0xFFFFFFFFu}, {"QMP Partition 3 Length", 0}},
         553,
         "Partition Start Address is invalid value."},
        // A Length may run past its partition's End on these two; one of
        // nearly 2^32 made them select program flags far past the device.
        {"table schemes, Length far past the device", 173, {{"QMP Partition 2 Length", 0xFFFFFFF0u}}, 553,
         "Partition Length is invalid value."},
        {"table schemes, Length far past the device (270)", 270, {{"QMP Partition 2 Length", 0xFFFFFFF0u}}, 553,
         "Partition Length is invalid value."},
    };
    for (const Finding& finding : findings) ReplayFinding(finding);
}

TEST(FuzzFindings, FileSystemRegionsEndWithTheListTheyFill) {
    // Scheme 232's last code image (image block 7) made a file-system disk
    // of one block, whose region header has no leading, map or data blocks:
    // the walk over the disk stood still and filled the region list past
    // its end.
    constexpr size_t kImageTable = 128, kBlockBytes = 64 * 2112;
    auto le32s = [](std::vector<u32> values) {
        std::vector<u8> bytes;
        for (u32 v : values)
            for (int i = 0; i < 4; ++i) bytes.push_back(u8(v >> 8 * i));
        return bytes;
    };
    // leading blocks, groups, entries, data blocks, -, reserved entry,
    // reserved logical, table bytes; then one entry (device block 60)
    std::vector<u8> emptyRegion = le32s({0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 60u << 8});
    const Finding finding{"an empty region",
                          232,
                          {},
                          553,
                          "IM File Error: too many file-system regions.\n",
                          {{kImageTable + 32, le32s({7, 1, 0x04, 0})}, {7 * kBlockBytes, emptyRegion}}};
    ReplayFinding(finding);
}

}  // namespace
}  // namespace conformance
