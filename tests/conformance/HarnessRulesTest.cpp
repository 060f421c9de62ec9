// The harness's fixture rules, each tried on a small scheme of this test's
// own (registered through the module's start-up hook for these jobs only,
// never in the registry the per-scheme cases walk): a scheme that keeps the
// rule passes every case; one that breaks it is reported with the finding
// and the command line that runs the job.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "DefaultImage.h"
#include "DeviceGeometry.h"
#include "OwnPageTestScheme.h"
#include "RefusalTestScheme.h"
#include "RemapTestScheme.h"
#include "SchemeCases.h"
#include "SchemeRules.h"

namespace conformance {
namespace {

// Writes a fixture into the test's temporary folder and reads it.
SchemeRules Fixture(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "harness-rules-" + name + ".txt";
    std::ofstream(path) << text;
    SchemeRules rules;
    std::string error;
    EXPECT_TRUE(LoadSchemeRules(path, rules, error)) << error;
    return rules;
}

FixtureImage ImageOf(const SchemeRules& rules, u32 id) {
    FixtureImage image;
    std::string error;
    EXPECT_TRUE(image.Load(rules, id, error)) << error;
    return image;
}

std::vector<std::string> EveryCase(const SchemeUnderTest& scheme, const SchemeRules& rules,
                                   std::function<void()> registration) {
    CaseRunSettings run;
    run.afterStaticInit = std::move(registration);
    std::vector<std::string> reports;
    std::string error;
    EXPECT_TRUE(RunSchemeCases(scheme, rules, run, reports, error)) << error;
    return reports;
}

// The one report of a clean-device job with these factory bad blocks;
// without the blank check, which a scheme that writes over a bad block
// would fail first.
std::string OneCase(const SchemeUnderTest& scheme, const SchemeRules& rules,
                    const std::map<int, std::vector<u32>>& bad, std::function<void()> registration,
                    bool blankCheck = true) {
    CaseRunSettings run;
    run.afterStaticInit = std::move(registration);
    FixtureImage image = ImageOf(rules, scheme.id);
    ConformanceCase c = MakeCaseWithBadBlocks(rules, scheme.id, bad, image);
    if (!blankCheck) c.options.operations.erase(c.options.operations.begin() + 1);
    return RunOneCase(scheme, c, rules, image, run, "");
}

std::string Joined(const std::vector<std::string>& reports) {
    std::string all;
    for (const std::string& r : reports) all += r + "\n";
    return all;
}

void ExpectReported(const std::string& report, u32 id, const std::vector<std::string>& findings) {
    EXPECT_NE(report.find("reproduce: nandjob --scheme " + std::to_string(id) + " "), std::string::npos) << report;
    for (const std::string& finding : findings) EXPECT_NE(report.find(finding), std::string::npos) << report;
}

const char kOwnPageFixture[] =
    "#@ placement skip\n"
    "#@ max-bad 20\n"
    "#@ block0-must-be-good\n"
    "#@ own-pages 2:0\n";

TEST(HarnessRules, OwnPagesMayDifferFromTheImageButStayOffBadBlocks) {
    const SchemeUnderTest scheme{OwnPageTestScheme::kId, "Own-page test scheme"};
    SchemeRules rules = Fixture("own-pages", kOwnPageFixture);
    EXPECT_EQ(Joined(EveryCase(scheme, rules, [] { OwnPageTestScheme::Register(false); })), "");

    // Without the rule the header is a page that is not the image's.
    SchemeRules plain = Fixture("own-pages-plain", "#@ placement skip\n#@ max-bad 20\n#@ block0-must-be-good\n");
    ExpectReported(OneCase(scheme, plain, {}, [] { OwnPageTestScheme::Register(false); }), scheme.id,
                   {"device block 2 page 0 holds data that is neither an image page nor a mark"});

    // The breaking variant leaves its header on a bad block 2 of socket 3.
    ExpectReported(OneCase(scheme, rules, {{3, {2}}}, [] { OwnPageTestScheme::Register(true); }, false), scheme.id,
                   {"--bad 3:2", "socket 3: factory-bad block 2 page 0 was programmed with data of the scheme's own"});
}

const char kRemapFixture[] =
    "#@ placement remap 900 909\n"
    "#@ max-bad 20\n"
    "#@ block0-must-be-good\n";

TEST(HarnessRules, RemappedBlocksLandOnUnusedGoodBlocksOfTheRange) {
    const SchemeUnderTest scheme{RemapTestScheme::kId, "Remap test scheme"};
    SchemeRules rules = Fixture("remap", kRemapFixture);
    EXPECT_EQ(Joined(EveryCase(scheme, rules, [] { RemapTestScheme::Register(false); })), "");

    // Bad blocks 3 and 5 of socket 2 take blocks 900 and 902 (901 is bad).
    EXPECT_EQ(OneCase(scheme, rules, {{2, {3, 5, 901}}}, [] { RemapTestScheme::Register(false); }), "");

    // Seven bad image blocks, four bad blocks of the range: six left, so
    // the socket is failed at power-up.
    EXPECT_EQ(OneCase(scheme, rules, {{1, {1, 2, 3, 4, 5, 6, 7, 900, 903, 905, 909}}},
                      [] { RemapTestScheme::Register(false); }),
              "");

    ExpectReported(OneCase(scheme, rules, {{4, {3}}}, [] { RemapTestScheme::Register(true); }), scheme.id,
                   {"--bad 4:3", "socket 4: image block 3 page 0 is at device block 910 page 0, expected page 0 of a "
                                 "good block in 900-909 that holds no other image block"});
}

TEST(HarnessRules, ARefusalComesBeforeAnyBlockIsErasedOrProgrammed) {
    const SchemeUnderTest scheme{RefusalTestScheme::kId, "Refusal test scheme"};
    SchemeRules rules = Fixture("refusal", "#@ refuses-device 41\n");
    EXPECT_EQ(Joined(EveryCase(scheme, rules, [] { RefusalTestScheme::Register(false); })), "");

    ExpectReported(OneCase(scheme, rules, {}, [] { RefusalTestScheme::Register(true); }), scheme.id,
                   {"the scheme refuses the device: the module's error exit with code 41",
                    "socket 1: the scheme refused the device after 1024 block erases and 0 page programs"});
}

TEST(HarnessRules, AFixtureBringsItsOwnImage) {
    // Generated: twelve tagged blocks, the first page's tag overwritten (the
    // harness then finds that page by its content).
    SchemeRules generated = Fixture("image-generated",
                                    "#@ placement skip\n#@ max-bad 20\n#@ block0-must-be-good\n"
                                    "#@ image-blocks 12\n#@ image-bytes 0:0 0 4845414445523A\n");
    FixtureImage image = ImageOf(generated, 1);
    ASSERT_EQ(image.Blocks(), 12u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.Page(0, 0)), 7), "HEADER:");
    ConformanceCase c = MakeCase(generated, 1, CaseKind::Clean, 1, image);
    EXPECT_EQ(c.options.imageData, image.Bytes());
    EXPECT_NE(CommandLine(c, generated).find(" --image " + image.File()), std::string::npos);
    EXPECT_EQ(Joined(EveryCase({1, "Skip Bad Blocks"}, generated, nullptr)), "");

    // A file beside the fixture: two blocks, the second's pages erased but
    // for its first.
    std::vector<u8> bytes = nandjob::DefaultImage(2);
    const size_t page = nandjob::kPageBytes, block = page * nandjob::kPagesPerBlock;
    std::fill(bytes.begin() + long(block + page), bytes.end(), u8(0xFF));
    std::ofstream(::testing::TempDir() + "harness-rules-small.img", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    SchemeRules file = Fixture("image-file", "#@ placement skip\n#@ max-bad 20\n#@ block0-must-be-good\n"
                                             "#@ image harness-rules-small.img\n");
    EXPECT_EQ(ImageOf(file, 1).Blocks(), 2u);
    EXPECT_EQ(Joined(EveryCase({1, "Skip Bad Blocks"}, file, nullptr)), "");
}

TEST(HarnessRules, UnusedPartitionRowsComeFromTheDefaults) {
    SchemeRules rules = Fixture("partition-defaults",
                                "#@ placement partitions\n"
                                "QMP Partition 2 Start=4\nQMP Partition 2 End=9\nQMP Partition 2 Length=3\n");
    ASSERT_EQ(rules.partitions.size(), 1u);
    EXPECT_EQ(rules.partitions[0].start, 4u);
    EXPECT_EQ(rules.settings.at("QMP Partition 1 Start"), 0xFFFFFFFFu);
    EXPECT_EQ(rules.settings.at("QMP Partition 16 Length"), 0xFFFFFFFFu);
    ConformanceCase c = MakeCase(rules, 116, CaseKind::Clean, 1, ImageOf(rules, 116));
    EXPECT_NE(CommandLine(c, rules).find("--settings tests/conformance/defaults/unused-partitions.txt --settings "),
              std::string::npos);
}

TEST(HarnessRules, RuleLinesTheHarnessCannotUseAreRefused) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"#@ placement scatter", "unknown placement \"scatter\""},
        {"#@ placement skip 3", "this placement takes no values"},
        {"#@ placement remap 0 9", "placement remap needs 0 < FIRST <= LAST < 1024"},
        {"#@ placement remap 20 10", "placement remap needs 0 < FIRST <= LAST < 1024"},
        {"#@ placement remap 900", "placement remap needs FIRST and LAST blocks"},
        {"#@ own-pages 2", "own-pages takes B[-B2]:P[-P2] items, not \"2\""},
        {"#@ own-pages 4-2:0", "own-pages takes B[-B2]:P[-P2] items, not \"4-2:0\""},
        {"#@ own-pages", "own-pages needs at least one B[-B2]:P[-P2] item"},
        {"#@ refuses-device", "refuses-device needs one number"},
        {"#@ image-bytes 0:0 0 ABC", "image-bytes needs B:P OFFSET HEXBYTES"},
        {"#@ fills-spare", "unknown rule \"fills-spare\""},
        {"#@ placement partitions\nQMP Partition 1 Start=0", "partition 1 needs Start, End and Length, or none of them"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string path = ::testing::TempDir() + "harness-rules-bad.txt";
        std::ofstream(path) << c.line << "\n";
        SchemeRules rules;
        std::string error;
        EXPECT_FALSE(LoadSchemeRules(path, rules, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace conformance
