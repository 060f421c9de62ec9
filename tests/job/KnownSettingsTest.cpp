// The known setting names nandjob checks against come from the module: a
// whole job of every operation, for each scheme's conformance settings, asks
// for no name that the probe before it did not hear or the engine's list of
// operation-time names does not hold. A scheme that starts reading a name
// only during an operation fails here until the job host learns of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DefaultImage.h"
#include "JobHost.h"
#include "KnownSettings.h"
#include "SettingsFile.h"

using namespace nandjob;

namespace {

bool FixtureHasRule(const std::filesystem::path& fixture, const std::string& rule) {
    std::ifstream in(fixture);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("#@ " + rule, 0) == 0) return true;
    return false;
}

}  // namespace

TEST(KnownSettings, EveryNameAWholeJobAsksIsKnownBeforeIt) {
    const std::filesystem::path fixtures = std::filesystem::path(NANDMOD_SOURCE_DIR) / "tests/conformance/fixtures";
    int schemes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        if (entry.path().extension() != ".txt") continue;
        SCOPED_TRACE(entry.path().filename().string());
        // The harness's defaults for unused partition rows come first, as the
        // conformance command lines give them.
        SettingsFileContent defaults, content;
        std::string error;
        ASSERT_TRUE(ReadSettingsFile((fixtures.parent_path() / "defaults/unused-partitions.txt").string(), defaults,
                                     error))
            << error;
        ASSERT_TRUE(ReadSettingsFile(entry.path().string(), content, error)) << error;
        for (const auto& d : defaults.numbers) content.numbers.insert(d);
        // A scheme that refuses the device, or reads its layout from an image
        // of its own, stops in Initialize on this probe's default image.
        if (FixtureHasRule(entry.path(), "refuses-device") || FixtureHasRule(entry.path(), "image")) continue;
        JobOptions options;
        options.settings = content.numbers;
        options.stringSettings = content.strings;
        options.settings[kSchemeSetting] = u32(std::stoul(entry.path().stem().string()));
        options.sockets = {1, 3};
        options.badBlocks[3] = {5};
        options.operations = {Operation::Id, Operation::Erase, Operation::Blank, Operation::Program,
                              Operation::Verify, Operation::Read};
        std::vector<u8> image = DefaultImage(4);
        const u64 bytes = image.size();
        JobHost job(options, std::move(image), bytes);
        const JobHost::SettingsProbe probe = job.ProbeSettings();
        ASSERT_TRUE(probe.complete);
        KnownSettings known(probe.asked);
        job.Run(nullptr, false);
        for (const std::string& name : job.AskedSettings()) EXPECT_TRUE(known.Knows(name)) << name;
        ++schemes;
    }
    EXPECT_GE(schemes, 6);
}

TEST(KnownSettings, NumberedNamesNearMissesAndStrangers) {
    KnownSettings known({"QMP Partition 1 Start", "extra ID: 1th ID value", "Verify Level"});
    EXPECT_TRUE(known.Knows("QMP Partition 12 Start"));
    EXPECT_TRUE(known.Knows("extra ID: 4th ID value"));
    EXPECT_FALSE(known.Knows("QMP Partition Start"));
    EXPECT_FALSE(known.Knows("verify level"));
    EXPECT_EQ(known.Closest("verify level"), "Verify Level");
    EXPECT_EQ(known.Closest("QMP Partiton 3 Start"), "QMP Partition 1 Start");
    EXPECT_EQ(known.Closest("Something else entirely"), "");
    EXPECT_EQ(known.CheckNames({"Verify Level", "Fill bad block with zero"}), "");
}
