// The harness's fixture rules, each tried on a small scheme of this test's
// own (registered through the module's start-up hook for these jobs only,
// never in the registry the per-scheme cases walk): a scheme that keeps the
// rule passes every case; one that breaks it is reported with the finding
// and the command line that runs the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "DefaultImage.h"
#include "BootTopTestScheme.h"
#include "CaseCheck.h"
#include "DeviceGeometry.h"
#include "FailingBlockTestScheme.h"
#include "HiffsBootTestScheme.h"
#include "PreProgTestScheme.h"
#include "MarkTableTestScheme.h"
#include "Layout.h"
#include "OwnPageTestScheme.h"
#include "ReadWindowTestScheme.h"
#include "RefusalTestScheme.h"
#include "RemapTestScheme.h"
#include "SchemeCases.h"
#include "SchemeRules.h"
#include "ScopedTempDir.h"
#include "SectorLayoutTestScheme.h"

namespace conformance {
namespace {

// Writes a fixture into the test's temporary folder and reads it.
SchemeRules Fixture(const std::string& name, const std::string& text) {
    const std::string path = testsupport::TestTempDir().File("harness-rules-" + name + ".txt");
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

// A clean-device job with these bad blocks and erase failures.
std::string OneCaseWithEraseFaults(const SchemeUnderTest& scheme, const SchemeRules& rules,
                                   const std::map<int, std::vector<u32>>& bad,
                                   const std::vector<nandjob::SocketBlock>& failErase,
                                   std::function<void()> registration) {
    CaseRunSettings run;
    run.afterStaticInit = std::move(registration);
    FixtureImage image = ImageOf(rules, scheme.id);
    return RunOneCase(scheme, MakeCaseWithBadBlocks(rules, scheme.id, bad, image, failErase), rules, image, run, "");
}

// "QMP Partition N" rows FIRST to LAST: the first two blocks 0-3 with 2
// data blocks and 4-9 with 3, the others unused.
std::string PartitionRows(u32 first, u32 last) {
    std::string rows;
    for (u32 row = first; row <= last; ++row) {
        const std::string prefix = "QMP Partition " + std::to_string(row);
        const char* start = row == first ? "0" : row == first + 1 ? "4" : "0xFFFFFFFF";
        const char* end = row == first ? "3" : row == first + 1 ? "9" : "0xFFFFFFFF";
        const char* length = row == first ? "2" : row == first + 1 ? "3" : "0xFFFFFFFF";
        rows += prefix + " Start=" + start + "\n" + prefix + " End=" + end + "\n" + prefix + " Length=" + length + "\n";
    }
    return rows;
}

TEST(HarnessRules, PartitionRowsOfOtherNamesAndNumbering) {
    // Rows counted from 0, as many as "Max Partitions" says.
    SchemeRules fromZero = Fixture("partition-settings-0",
                                   "#@ placement partitions\n#@ partition-settings XP 0\n"
                                   "XP Max Partitions=2\n"
                                   "XP Partition 0 Start=0\nXP Partition 0 End=3\nXP Partition 0 Length=2\n"
                                   "XP Partition 1 Start=4\nXP Partition 1 End=9\nXP Partition 1 Length=3\n");
    ASSERT_EQ(fromZero.partitions.size(), 2u);
    EXPECT_EQ(fromZero.partitions[1].start, 4u);
    EXPECT_TRUE(fromZero.defaultFiles.empty());  // the QMP defaults do not apply to these names

    // Scheme 26 numbers its rows from 1: a fixture that says so passes; one
    // that counts them from 0 expects partition 0's data blocks, which the
    // scheme, reading rows 1-16, leaves out.
    const std::string common = "#@ placement partitions\n#@ max-bad 20\n#@ block0-must-be-good\n";
    const SchemeUnderTest scheme{26, "Qualcomm Multiple Partition style"};
    SchemeRules fromOne = Fixture("partition-settings-1", common + "#@ partition-settings QMP 1\n" +
                                                              PartitionRows(1, 16));
    EXPECT_EQ(Joined(EveryCase(scheme, fromOne, nullptr)), "");
    SchemeRules miscounted =
        Fixture("partition-settings-miscounted", common + "#@ partition-settings QMP 0\n" + PartitionRows(0, 16));
    ASSERT_EQ(miscounted.partitions.size(), 2u);
    ExpectReported(OneCase(scheme, miscounted, {}, nullptr), 26,
                   {"--settings ", "image block 0 page 0 is missing from device block 0 page 0"});
}

TEST(HarnessRules, ABadBlockTheSchemeNeedsFailsTheSocket) {
    const SchemeUnderTest scheme{FailingBlockTestScheme::kId, "Failing-block test scheme"};
    SchemeRules rules = Fixture("bad-block-fails-socket",
                                "#@ max-bad 20\n#@ block0-must-be-good\n#@ bad-block-fails-socket 7\n");
    EXPECT_EQ(Joined(EveryCase(scheme, rules, [] { FailingBlockTestScheme::Register(false); })), "");
    EXPECT_EQ(OneCase(scheme, rules, {{1, {7}}, {3, {6, 8}}}, [] { FailingBlockTestScheme::Register(false); }), "");
    ExpectReported(OneCase(scheme, rules, {{2, {7}}}, [] { FailingBlockTestScheme::Register(true); }), scheme.id,
                   {"--bad 2:7", "socket 2 passed, expected it to fail at powerup (the scheme refuses the socket: "
                                 "block 7 is bad)"});
}

TEST(HarnessRules, ABadBlockInTheRequiredGoodBlocksFailsTheSocketAsAListCheck) {
    // The shared list checks of Skip Bad Blocks refuse blocks 2-4.
    const SchemeUnderTest scheme{1, "Skip Bad Blocks"};
    const std::string settings = "Required good block area: Start block=2\n";
    SchemeRules rules = Fixture("required-good", "#@ max-bad 20\n#@ block0-must-be-good\n"
                                                 "#@ required-good-blocks 2 4\n" + settings +
                                                 "Required good block area: Number of blocks=3\n");
    EXPECT_EQ(Joined(EveryCase(scheme, rules, nullptr)), "");
    // Every socket refused by the list checks: the error exit 553.
    EXPECT_EQ(OneCase(scheme, rules, {{1, {2}}, {2, {3}}, {3, {4}}, {4, {4}}}, nullptr), "");
    // Settings of two blocks only: a bad block 4 goes unrefused.
    SchemeRules tooShort = Fixture("required-good-short", "#@ max-bad 20\n#@ block0-must-be-good\n"
                                                          "#@ required-good-blocks 2 4\n" + settings +
                                                          "Required good block area: Number of blocks=2\n");
    ExpectReported(OneCase(scheme, tooShort, {{3, {4}}}, nullptr), 1,
                   {"--bad 3:4", "socket 3 passed, expected it to fail at powerup (the scheme refuses the socket: a "
                                 "bad block in the required good blocks 2-4)"});
}

TEST(HarnessRules, FactoryMarksAtTheSpareBytesTheSchemeJudges) {
    const SchemeUnderTest scheme{MarkTableTestScheme::kId, "Mark-table test scheme"};
    const char limits[] = "#@ max-bad 20\n#@ block0-must-be-good\n";
    SchemeRules rules = Fixture("mark-bytes", std::string(limits) + "#@ mark-bytes 0 5\n");
    EXPECT_EQ(Joined(EveryCase(scheme, rules, [] { MarkTableTestScheme::Register({0, 5}); })), "");
    ConformanceCase c = MakeCaseWithBadBlocks(rules, scheme.id, {{1, {3}}}, ImageOf(rules, scheme.id));
    EXPECT_NE(CommandLine(c, rules).find(" --bad 1:3 --mark-bytes 0,5 "), std::string::npos) << CommandLine(c, rules);

    // Marked at byte 0 only, the blocks look good to the scheme and are programmed.
    SchemeRules byteZero = Fixture("mark-bytes-default", limits);
    ExpectReported(OneCase(scheme, byteZero, {{4, {1}}}, [] { MarkTableTestScheme::Register({0, 5}); }, false),
                   scheme.id, {"--bad 4:1", "socket 4: factory-bad block 1 page 0 was programmed with image block 1"});
}

TEST(HarnessRules, MarksReadElsewhereLeaveEveryBlockGood) {
    const SchemeUnderTest scheme{MarkTableTestScheme::kId, "Mark-table test scheme"};
    SchemeRules rules = Fixture("mark-position", "#@ max-bad 20\n#@ block0-must-be-good\n#@ mark-position 48\n");
    EXPECT_EQ(Joined(EveryCase(scheme, rules, [] { MarkTableTestScheme::Register({48}); })), "");
    // A scheme that sees the factory marks skips the bad block.
    ExpectReported(OneCase(scheme, rules, {{3, {2}}}, [] { MarkTableTestScheme::Register({0}); }), scheme.id,
                   {"--bad 3:2", "socket 3: image block 2 page 0 is at device block 3 page 0, expected device block 2"});
}

TEST(HarnessRules, AnEraseThroughTheImageBlocksLeavesOtherBlocksAlone) {
    SchemeRules rules = Fixture("erases-image-blocks",
                                "#@ max-bad 20\n#@ block0-must-be-good\n#@ erases-image-blocks 1004\n");
    // Skip with Check image ECC erases the blocks of image blocks 0-1003
    // only: on a clean device an erase fault on block 1010 harms nothing.
    const SchemeUnderTest checked{254, "Skip with Check image ECC"};
    EXPECT_EQ(Joined(EveryCase(checked, rules, nullptr)), "");
    EXPECT_EQ(OneCaseWithEraseFaults(checked, rules, {{1, {5}}}, {{1, 1010}, {2, 1003}}, nullptr), "");
    // Skip Bad Blocks erases every block.
    ExpectReported(OneCaseWithEraseFaults({1, "Skip Bad Blocks"}, rules, {}, {{3, 1010}}, nullptr), 1,
                   {"--fail-erase 3:1010", "socket 3 failed (first report: erase"});
}

const char kBootTopLimits[] = "#@ max-bad 1012\n#@ block0-must-be-good\n#@ image-blocks 12\n";  // 1024 - 1012 = 12 blocks programmed

TEST(HarnessRules, BootBlocksGoToTheHighestGoodBlocks) {
    const SchemeUnderTest scheme{BootTopTestScheme::kId, "Boot-top test scheme"};
    SchemeRules rules = Fixture("boot-top", std::string("#@ placement boot-top 4\n") + kBootTopLimits);
    EXPECT_EQ(BootTopFirstBlock(rules), 8u);
    auto keeps = [] { BootTopTestScheme::Register(false); };
    for (const auto& bad : std::vector<std::map<int, std::vector<u32>>>{
             {}, {{1, {2, 1022}}, {2, {1023}}, {3, {1019, 1020, 1021}}, {4, {0, 9, 1000}}}}) {
        EXPECT_EQ(OneCase(scheme, rules, bad, keeps), "");
    }
    ExpectReported(OneCase(scheme, rules, {{2, {1021}}}, [] { BootTopTestScheme::Register(true); }, false), scheme.id,
                   {"--bad 2:1021", "socket 2: factory-bad block 1021 page 0 was programmed with image block 9 page 0"});
}

TEST(HarnessRules, AFixedImageBlockSitsOnItsDeviceBlock) {
    const SchemeUnderTest scheme{BootTopTestScheme::kId, "Boot-top test scheme"};
    SchemeRules rules = Fixture("fixed-block", std::string("#@ fixed-block 8 1020\n#@ fixed-block 9 1021\n"
                                                           "#@ fixed-block 10 1022\n#@ fixed-block 11 1023\n") +
                                                   kBootTopLimits);
    auto keeps = [] { BootTopTestScheme::Register(false); };
    EXPECT_EQ(OneCase(scheme, rules, {{1, {3}}, {4, {0, 500}}}, keeps), "");
    // The scheme moves the boot blocks down past a bad block 1022.
    ExpectReported(OneCase(scheme, rules, {{1, {1022}}}, keeps), scheme.id,
                   {"--bad 1:1022", "socket 1: image block 8 page 0 is at device block 1019 page 0, expected device "
                                    "block 1020 page 0"});
}

TEST(HarnessRules, APreProgrammedBlockIsVerifiedWithinTheProgramOperation) {
    const SchemeUnderTest scheme{PreProgTestScheme::kId, "Pre-program test scheme"};
    SchemeRules rules = Fixture("pre-programs", "#@ pre-programs 2\n#@ max-bad 20\n#@ block0-must-be-good\n");
    EXPECT_EQ(Joined(EveryCase(scheme, rules, [] { PreProgTestScheme::Register(false); })), "");
    // Without the block programmed first, bit errors show at verify only.
    const std::string reports = Joined(EveryCase(scheme, rules, [] { PreProgTestScheme::Register(true); }));
    ExpectReported(reports, scheme.id, {"expected at program with operation 5"});
}

TEST(HarnessRules, TheStreamedPathStopsAtPagesOfTheSchemesOwn) {
    // Skip Bad Blocks for MLC leaves pages 2-5 of image block 0 unprogrammed,
    // which the streamed path refuses.
    SchemeRules rules = Fixture("stream-error", "#@ max-bad 20\n#@ block0-must-be-good\n"
                                                "#@ own-pages 0:2-5\n#@ stream-error 553\n");
    EXPECT_EQ(Joined(EveryCase({98, "Skip Bad Blocks for MLC"}, rules, nullptr)), "");
    // The own-page test scheme fills the streamed path's page, so its jobs run.
    SchemeRules claimed = Fixture("stream-error-claimed", std::string(kOwnPageFixture) + "#@ stream-error 552\n");
    const std::string reports =
        Joined(EveryCase({OwnPageTestScheme::kId, "Own-page test scheme"}, claimed,
                         [] { OwnPageTestScheme::Register(false); }));
    ExpectReported(reports, OwnPageTestScheme::kId,
                   {"--fpga stream", "the streamed path reaches a page of the scheme's own: the module's error exit 552",
                    "job ended with exit status 0"});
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
    // The generated image is a file of the build tree, named on the command line.
    const std::string line = CommandLine(c, generated);
    const std::string name = image.File().substr(image.File().rfind('/') + 1);
    EXPECT_NE(line.find(" --image "), std::string::npos) << line;
    EXPECT_NE(line.find(name), std::string::npos) << line;
    EXPECT_EQ(Joined(EveryCase({1, "Skip Bad Blocks"}, generated, nullptr)), "");

    // A file beside the fixture: two blocks, the second's pages erased but
    // for its first.
    std::vector<u8> bytes = nandjob::DefaultImage(2);
    const size_t page = nandjob::kPageBytes, block = page * nandjob::kPagesPerBlock;
    std::fill(bytes.begin() + long(block + page), bytes.end(), u8(0xFF));
    std::ofstream(testsupport::TestTempDir().File("harness-rules-small.img"), std::ios::binary)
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

// The family placements, against layouts worked out by hand from their rules.
TEST(HarnessRules, RemapAllCountsTheRangesOwnBadBlocks) {
    SchemeRules rules = Fixture("remap-all", "#@ placement remap-all 900 909\n");
    const HostSelection all{0, 7};
    // One bad user block and five bad range blocks: six bad, five good left.
    SocketLayout refused = ComputeLayout(rules, {3, 900, 901, 902, 903, 904}, 8, all);
    EXPECT_TRUE(refused.refusedAtPowerUp);
    SocketLayout kept = ComputeLayout(rules, {3, 900, 901, 902, 903}, 8, all);
    EXPECT_FALSE(kept.refusedAtPowerUp);
    EXPECT_EQ(kept.target.at(3), kAnyInRange);
    EXPECT_EQ(kept.target.at(4), 4u);
    // Plain remap counts the user block only.
    EXPECT_FALSE(ComputeLayout(Fixture("remap-plain", "#@ placement remap 900 909\n"), {3, 900, 901, 902, 903, 904}, 8,
                               all).refusedAtPowerUp);
}

TEST(HarnessRules, ShiftedRemapMovesEachImageBlockUpByOne) {
    SchemeRules rules = Fixture("shifted-remap", "#@ placement shifted-remap 900 909\n");
    const HostSelection all{0, 7};
    SocketLayout kept = ComputeLayout(rules, {4, 900, 901}, 8, all);
    EXPECT_FALSE(kept.refusedAtPowerUp);
    EXPECT_EQ(kept.target.at(0), 1u);
    EXPECT_EQ(kept.target.at(3), kAnyInRange);  // device block 4 is bad
    EXPECT_EQ(kept.target.at(4), 5u);
    // Three bad user blocks (device 1-899) against two good range blocks.
    EXPECT_TRUE(ComputeLayout(rules, {2, 3, 4, 900, 901, 902, 903, 904, 905, 906, 907}, 8, all).refusedAtPowerUp);
    // Plain remap would keep image block 3 on device block 3.
    EXPECT_EQ(ComputeLayout(Fixture("remap-unshifted", "#@ placement remap 900 909\n"), {4}, 8, all).target.at(3), 3u);
}

TEST(HarnessRules, GbbmReplacesLockedBlocksFromTheTopAndUnlockedOnesAboveTheControlBlocks) {
    SchemeRules rules = Fixture("gbbm", "#@ placement gbbm\nRBA area: Start block=1000\n"
                                        "RBA area: Number of blocks=24\nUnlocked area: Start block=100\n"
                                        "UBA area: Start block=0\n");
    // RBA block 1 is 1001 (1000 bad), block 2 is 1002, the top block 1022.
    SocketLayout layout = ComputeLayout(rules, {2, 7, 150, 1000, 1023}, 1003, {0, 1002});
    EXPECT_EQ(layout.target.at(1), 1u);
    EXPECT_EQ(layout.target.at(2), 1021u);
    EXPECT_EQ(layout.target.at(7), 1020u);
    EXPECT_EQ(layout.target.at(150), 1003u);
    EXPECT_EQ(layout.target.at(1000), 1001u);
    EXPECT_EQ(layout.target.at(1001), 1002u);
    EXPECT_EQ(layout.target.at(1002), 1022u);
}

TEST(HarnessRules, ShiftedByOnePageMovesEveryPageOnePageEarly) {
    SchemeRules rules = Fixture("shifted", "#@ placement shifted-by-one-page 1003\n");
    const u32 pages = nandjob::kPagesPerBlock;
    // The table block is 1022 (1023 is bad); bad block 2 takes 1021.
    SocketLayout layout = ComputeLayout(rules, {2, 1023}, 8, {0, 7});
    EXPECT_FALSE(layout.refusedAtPowerUp);
    EXPECT_EQ(layout.target.at(2), 1021u);
    EXPECT_EQ(layout.DevicePage(0, 0, 0), SocketLayout::kPageNotProgrammed);  // the image has no block 1003
    EXPECT_EQ(layout.DevicePage(0, 1, 0), 0u);
    EXPECT_EQ(layout.DevicePage(1, 0, 0), 63u);
    EXPECT_EQ(layout.DevicePage(2, 5, 0), 1021 * pages + 4);
    EXPECT_EQ(layout.DevicePage(3, 0, 0), 1021 * pages + 63);
    // With block 1003 in the image, the table block's page 0 is image page 0.
    EXPECT_EQ(ComputeLayout(rules, {1023}, 1004, {0, 1003}).DevicePage(0, 0, 0), 1022 * pages);
    // 18 listed bad blocks and the bad run 1022-1023 counted again reach 20.
    std::vector<u32> bad = {1022, 1023};
    for (u32 b = 1; b <= 16; ++b) bad.push_back(100 + b);
    EXPECT_TRUE(ComputeLayout(rules, bad, 8, {0, 7}).refusedAtPowerUp);
    bad.pop_back();
    EXPECT_FALSE(ComputeLayout(rules, bad, 8, {0, 7}).refusedAtPowerUp);
}

TEST(HarnessRules, MtkFileTransPlacesCodePatternAndDataBlocks) {
    SchemeRules rules;
    std::string error;
    ASSERT_TRUE(LoadSchemeRules(std::string(NANDMOD_SOURCE_DIR) + "/tests/conformance/fixtures/99.txt", rules, error))
        << error;
    // Code blocks 0-5 skip bad block 1; the pattern block lands on 10; the
    // data blocks follow it, skipping bad block 11.
    SocketLayout layout = ComputeLayout(rules, {1, 11}, 20, {0, 19});
    EXPECT_FALSE(layout.refusedAtPowerUp);
    EXPECT_EQ(layout.target.at(0), 0u);
    EXPECT_EQ(layout.target.at(5), 6u);
    EXPECT_EQ(layout.target.count(6), 0u);
    EXPECT_EQ(layout.target.at(18), 10u);
    EXPECT_EQ(layout.target.at(10), 12u);
    EXPECT_EQ(layout.target.at(17), 19u);
    EXPECT_EQ(layout.target.count(19), 0u);
    // Five bad blocks before block 10 push code block 5 onto it.
    EXPECT_TRUE(ComputeLayout(rules, {1, 2, 3, 4, 5}, 20, {0, 19}).refusedAtPowerUp);
    // A part selection keeps the blocks with the scheme's own pages.
    SocketLayout part = ComputeLayout(rules, {}, 20, {12, 13});
    EXPECT_EQ(part.target.count(0) + part.target.count(3) + part.target.count(18), 3u);
    EXPECT_EQ(part.target.count(1), 0u);
}

TEST(HarnessRules, TopBlocksGoOnTheHighestGoodBlocks) {
    SchemeRules rules = Fixture("top-blocks", "#@ placement skip\n#@ top-blocks 7 6\n");
    SocketLayout layout = ComputeLayout(rules, {1, 1023}, 8, {0, 7});
    EXPECT_EQ(layout.target.at(5), 6u);
    EXPECT_EQ(layout.target.at(7), 1022u);
    EXPECT_EQ(layout.target.at(6), 1021u);
}

TEST(HarnessRules, SelectedTopBlocksAreWrittenWhateverTheHostSelected) {
    const std::string text = "#@ placement skip\n#@ top-blocks 7 6\n";
    SchemeRules rules = Fixture("selects-top-blocks", text + "#@ selects-blocks 6-7\n");
    SocketLayout kept = ComputeLayout(rules, {1023}, 8, {0, 1});
    EXPECT_EQ(kept.target.at(7), 1022u);
    EXPECT_EQ(kept.target.at(6), 1021u);
    SocketLayout plain = ComputeLayout(Fixture("top-blocks-host", text), {1023}, 8, {0, 1});
    EXPECT_EQ(plain.target.count(7) + plain.target.count(6), 0u);
}

// ---- placements areas, paired-areas, zones, moved-skip and the rule selects-blocks

SchemeRules FixtureOf(u32 id) {
    SchemeRules rules;
    std::string error;
    EXPECT_TRUE(LoadSchemeRules(std::string(NANDMOD_SOURCE_DIR) + "/tests/conformance/fixtures/" +
                                    std::to_string(id) + ".txt",
                                rules, error))
        << error;
    return rules;
}

TEST(HarnessRules, SkipAfterLeavesTheFirstGoodBlocksToTheScheme) {
    SchemeRules rules = Fixture("skip-after", "#@ placement skip-after 1\n#@ max-bad 20\n#@ block0-must-be-good\n");
    // Good blocks 0, 1, 3, 4: the table on 0, image blocks 0-2 on 1, 3, 4.
    SocketLayout layout = ComputeLayout(rules, {2}, 3, {0, 2});
    EXPECT_EQ(layout.target, (std::map<u32, u32>{{0, 1}, {1, 3}, {2, 4}}));
    EXPECT_EQ(ComputeLayout(Fixture("skip-after-0", "#@ placement skip-after 0\n"), {2}, 3, {0, 2}).target,
              (std::map<u32, u32>{{0, 0}, {1, 1}, {2, 3}}));

    // The table scheme keeps its table block ahead of the image.
    EXPECT_EQ(Joined(EveryCase({53, "Techsonic Mode4 style"}, FixtureOf(53), nullptr)), "");
    // Plain skip puts image block 0 on the first good block.
    ExpectReported(OneCase({1, "Skip Bad Blocks"}, rules, {{2, {5}}}, nullptr), 1,
                   {"--bad 2:5", "socket 2: image block 0 page 0 is at device block 0 page 0, expected device block 1"});
}

TEST(HarnessRules, TooManyBadBlocksInARangeFailTheSocket) {
    const std::string limits = "#@ max-bad 20\n#@ block0-must-be-good\n#@ max-bad-in 0-3 2\n";
    SchemeRules rules = Fixture("max-bad-in", limits);
    EXPECT_FALSE(ComputeLayout(rules, {1, 2, 4}, 8, {0, 7}).refusedAtPowerUp);
    EXPECT_TRUE(ComputeLayout(rules, {1, 2, 3}, 8, {0, 7}).refusedAtPowerUp);
    EXPECT_FALSE(ComputeLayout(rules, {1, 2, 3}, 8, {0, 7}).refusedByListChecks);
    // The one-beyond case puts three bad blocks in 1-3 on a socket.
    ConformanceCase beyond = MakeCase(rules, 1, CaseKind::OneBeyondLimit, 7, ImageOf(rules, 1));
    bool rangeFull = false;
    for (const auto& socket : beyond.options.badBlocks)
        rangeFull |= std::count_if(socket.second.begin(), socket.second.end(), [](u32 b) { return b <= 3; }) == 3;
    EXPECT_TRUE(rangeFull);

    SchemeRules palm = FixtureOf(39);
    const SchemeUnderTest palmScheme{39, "Skip PalmOne"};
    EXPECT_EQ(Joined(EveryCase(palmScheme, palm, nullptr)), "");
    EXPECT_EQ(OneCase(palmScheme, palm, {{1, {1, 2, 3}}, {2, {2, 3}}}, nullptr), "");
    // Skip Bad Blocks has no such check.
    ExpectReported(OneCase({1, "Skip Bad Blocks"}, rules, {{2, {1, 2, 3}}}, nullptr), 1,
                   {"--bad 2:1,2,3", "socket 2 passed, expected it to fail at powerup (the scheme refuses the socket: "
                                     "3 bad blocks in blocks 0-3, more than 2)"});
}

// The FlashFX 3.3 fixture: replacements may take the two blocks below the
// remap range, 1002 and 1003, where the job writes no image block; block
// 1004, a user block that takes a replacement, counts twice.
TEST(HarnessRules, SpareBlocksCountOnlyWhereTheJobWritesNoImage) {
    SchemeRules rules = FixtureOf(206);
    std::vector<u32> bad;
    for (u32 b = 1; b <= 10; ++b) bad.push_back(b);
    for (u32 b = 1005; b <= 1014; ++b) bad.push_back(b);
    struct Case {
        const char* what;
        std::vector<u32> bad;
        u32 imageBlocks;
        HostSelection selection;
        bool refused;
    };
    std::vector<u32> with1004 = bad;
    with1004.back() = 1004;
    std::vector<u32> fewer(bad.begin() + 1, bad.end());
    std::vector<u32> top;
    for (u32 b = 1005; b <= 1023; ++b) top.push_back(b);
    const Case cases[] = {
        {"20 bad, 1002 and 1003 beyond the image", bad, 32, {0, 31}, false},
        {"20 bad, 1002 and 1003 written", bad, 1024, {0, 1023}, true},
        {"20 bad, 1003 outside the selection", bad, 1024, {0, 1002}, true},
        {"19 bad, 1003 outside the selection", fewer, 1024, {0, 1002}, false},
        {"20 bad with 1004, counted twice", with1004, 32, {0, 31}, true},
        {"19 bad at the top: no header pair", top, 32, {0, 31}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeLayout(rules, c.bad, c.imageBlocks, c.selection).refusedAtPowerUp, c.refused) << c.what;
    // A replaced block may land on 1002 or 1003 only where no image block is.
    const SocketLayout layout = ComputeLayout(rules, bad, 32, {0, 31});
    EXPECT_TRUE(layout.Fits(1, 1002) && layout.Fits(1, 1003) && !layout.Fits(1, 1001));

    // The scheme keeps the rule: it replaces the last bad user blocks with
    // 1003 and 1002, and fails the socket where 1004 is bad too.
    const SchemeUnderTest ffx{206, "Datalight FlashFX Pro 3.3"};
    EXPECT_EQ(OneCase(ffx, rules, {{2, bad}, {3, with1004}}, nullptr), "");
    // A fixture with the old allowance, 18 whatever the job writes, reports
    // it.
    SchemeRules strict = Fixture("max-bad-in-strict", "#@ placement remap 1004 1023\n#@ max-bad 20\n"
                                                      "#@ max-bad-in 0-1023 18\n#@ block0-must-be-good\n"
                                                      "#@ builds-own-pages\n#@ image-blocks 32\nBB: max allowed=20\n");
    ExpectReported(OneCase(ffx, strict, {{2, bad}}, nullptr), 206,
                   {"socket 2 passed, expected it to fail at powerup (the scheme refuses the socket: 20 bad blocks "
                    "in blocks 0-1023, more than 18)"});
}

TEST(HarnessRules, MbbsMapsPartitionsOneToOneByPairsOrBySkipping) {
    SchemeRules rules = FixtureOf(243);
    // Partition 0 (0-3, data 0-1), 1 (4-9 by pairs, data 4-7), 2 (10-15, data 10-12).
    SocketLayout layout = ComputeLayout(rules, {1, 5, 11}, 16, {0, 15});
    EXPECT_FALSE(layout.refusedAtPowerUp);
    EXPECT_EQ(layout.target, (std::map<u32, u32>{{0, 0}, {6, 6}, {7, 7}, {10, 10}, {11, 12}, {12, 13}}));
    // A bad block in every pair of partition 1.
    EXPECT_TRUE(ComputeLayout(rules, {4, 7, 9}, 16, {0, 15}).refusedAtPowerUp);
    // Four bad blocks of partition 2 leave two good blocks for three data blocks.
    EXPECT_TRUE(ComputeLayout(rules, {10, 12, 14, 15}, 16, {0, 15}).refusedAtPowerUp);
    EXPECT_FALSE(ComputeLayout(rules, {10, 12, 14}, 16, {0, 15}).refusedAtPowerUp);

    const SchemeUnderTest mbbs{243, "Multi bad block scheme multi partition style"};
    EXPECT_EQ(Joined(EveryCase(mbbs, rules, nullptr)), "");
    EXPECT_EQ(OneCase(mbbs, rules, {{1, {1, 5, 11}}, {2, {4, 7, 9}}}, nullptr), "");
    // Skip Bad Blocks writes every image block, and skips a bad block 1
    // where partition 0 leaves its data block out.
    ExpectReported(OneCase({1, "Skip Bad Blocks"}, rules, {{3, {1}}}, nullptr), 1,
                   {"--bad 3:1", "socket 3: image block 1 page 0 is at device block 2 page 0, but the job must not "
                                 "program that image block",
                    "socket 1: image block 8 page 0 is at device block 8 page 0, but the job must not program"});
}

TEST(HarnessRules, RemapTopPairLeavesTheBlocksBelowTheScannedPairForReplacements) {
    SchemeRules rules = Fixture("remap-top-pair", "#@ placement remap-top-pair 900 909\n");
    const HostSelection all{0, 7};
    struct Case {
        const char* what;
        std::vector<u32> bad;
        bool refused;
        u32 rangeLast;
    } cases[] = {
        {"no bad range block: pair 908-909", {3}, false, 907},
        {"908 bad gives up 909: pair 906-907", {1, 2, 3, 4, 5, 6, 908}, false, 905},
        {"one user block more than 900-905 keeps", {1, 2, 3, 4, 5, 6, 7, 908}, true, 905},
        {"909 bad, 907 bad gives up 908: pair 905-906", {3, 907, 909}, false, 904},
        {"a bad block below the pair ends the scan", {1, 2, 3, 4, 5, 6, 7, 904}, false, 907},
        {"one more user block than that keeps", {1, 2, 3, 4, 5, 6, 7, 8, 904}, true, 907},
        {"pairs retired below the range: no pair", {900, 902, 904, 906, 908}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SocketLayout layout = ComputeLayout(rules, c.bad, 16, all);
        EXPECT_EQ(layout.refusedAtPowerUp, c.refused) << layout.why;
        if (c.rangeLast) {
            EXPECT_EQ(layout.rangeLast, c.rangeLast);
        }
    }

    // The FlashFX scheme whose scan this is keeps the rule: a socket whose
    // retired blocks leave too few replacements is failed, one within them
    // served.
    SchemeRules ffx = FixtureOf(142);
    EXPECT_EQ(OneCase({142, "FlashFX Pro 3.0 with MarvelECC"}, ffx,
                      {{1, {5, 6, 7, 10, 11, 15, 19, 20, 21, 23, 29, 31, 1002, 1003, 1005, 1006, 1010, 1013, 1014,
                            1019, 1020, 1022}},
                       {2, {5, 1010, 1023}}},
                      nullptr),
              "");
    // The plain remap scheme counts every good block of the range.
    ExpectReported(OneCase({RemapTestScheme::kId, "Remap test scheme"},
                           Fixture("remap-top-pair-kept",
                                   "#@ placement remap-top-pair 900 909\n#@ max-bad 20\n#@ block0-must-be-good\n"),
                           {{1, {1, 2, 3, 4, 5, 6, 7, 908}}}, [] { RemapTestScheme::Register(false); }),
                   RemapTestScheme::kId,
                   {"--bad 1:1,2,3,4,5,6,7,908", "socket 1 passed, expected it to fail at powerup (the scheme refuses the "
                                                 "socket: 7 bad user blocks, 6 good blocks below the header pair at 906-907)"});
}

TEST(HarnessRules, AreasThenRemapTopPairSkipsInTheItemsAndRemapsAboveThem) {
    SchemeRules rules = Fixture("areas-then-remap-top-pair",
                                "#@ placement areas-then-remap-top-pair 12 900 909 0:0-5:4 6:6-11:4\n");
    const HostSelection all{0, 31};
    SocketLayout kept = ComputeLayout(rules, {2, 7, 8, 14, 908}, 32, all);
    EXPECT_FALSE(kept.refusedAtPowerUp) << kept.why;
    EXPECT_EQ(kept.target.at(2), 3u);
    EXPECT_EQ(kept.target.at(6), 6u);
    EXPECT_EQ(kept.target.at(7), 9u);
    EXPECT_EQ(kept.target.count(4), 0u);   // padding
    EXPECT_EQ(kept.target.count(11), 0u);  // padding
    EXPECT_EQ(kept.target.at(13), 13u);
    EXPECT_EQ(kept.target.at(14), kAnyInRange);
    EXPECT_EQ(kept.rangeLast, 905u);  // 908 gives up 909: the pair on 906-907
    // Bad item blocks need no replacement: six bad partition blocks fit 900-905.
    EXPECT_FALSE(ComputeLayout(rules, {2, 3, 7, 8, 12, 13, 14, 15, 16, 17, 908}, 32, all).refusedAtPowerUp);
    EXPECT_TRUE(ComputeLayout(rules, {12, 13, 14, 15, 16, 17, 18, 908}, 32, all).refusedAtPowerUp);
    EXPECT_TRUE(ComputeLayout(rules, {7, 8, 9}, 32, all).refusedAtPowerUp);

    // The boot-image scheme keeps the rule; the plain remap scheme leaves a
    // bad boot-area block's data in the range instead of on the next block.
    EXPECT_EQ(OneCase({141, "TI X-Loader and FFX3.0"}, FixtureOf(141), {{1, {2, 7, 8, 14, 1022}}, {3, {9, 10, 11}}},
                      nullptr),
              "");
    SchemeRules remapRules = Fixture("areas-then-remap-top-pair-kept",
                                     "#@ placement areas-then-remap-top-pair 12 900 909 0:0-5:4 6:6-11:4\n"
                                     "#@ max-bad 20\n#@ block0-must-be-good\n#@ image-blocks 32\n");
    ExpectReported(OneCase({RemapTestScheme::kId, "Remap test scheme"}, remapRules, {{2, {3}}},
                           [] { RemapTestScheme::Register(false); }),
                   RemapTestScheme::kId, {"--bad 2:3", "socket 2: image block 3 page 0 is at device block 900 page 0"});
}

TEST(HarnessRules, XorRemapPlacesPartitionsInImagePositions) {
    SchemeRules rules = FixtureOf(86);
    // Position l is device block l XOR 0x3E0: position 1 (block 993) is bad,
    // so image block 1 takes position 2, block 994.
    SocketLayout layout = ComputeLayout(rules, {993}, 8, {0, 7});
    EXPECT_EQ(layout.target, (std::map<u32, u32>{{0, 992}, {1, 994}, {4, 996}, {5, 997}, {6, 998}}));
    EXPECT_TRUE(ComputeLayout(rules, {992, 993, 994}, 8, {0, 7}).refusedAtPowerUp);
    EXPECT_FALSE(ComputeLayout(rules, {2, 993, 994}, 8, {0, 7}).refusedAtPowerUp);

    EXPECT_EQ(Joined(EveryCase({86, "BroadCom XOR Remapping"}, rules, nullptr)), "");
    // The plain partition scheme reads the same rows in device blocks.
    SchemeRules qmp = Fixture("xor-remap-qmp", "#@ placement xor-remap\n#@ max-bad 20\n#@ block0-must-be-good\n" +
                                                   PartitionRows(1, 2));
    ExpectReported(OneCase({26, "Qualcomm Multiple Partition style"}, qmp, {}, nullptr), 26,
                   {"image block 0 page 0 is missing from device block 992 page 0"});
}

// The family placements, each kept by the registered scheme whose fixture
// uses it and broken by one that lays the image out otherwise.
TEST(HarnessRules, FamilyPlacementsCatchASchemeThatLaysTheImageOutOtherwise) {
    const SchemeUnderTest skip{1, "Skip Bad Blocks"};
    const struct {
        u32 id;
        const char* name;
        std::map<int, std::vector<u32>> kept;  // bad blocks the scheme handles
        std::map<int, std::vector<u32>> broken;
        std::vector<std::string> findings;  // of Skip Bad Blocks under the fixture
    } cases[] = {
        {28, "Samsung GBBM2_UPCB", {{1, {2, 150, 1000}}, {3, {7, 1023}}}, {{2, {2}}},
         {"--bad 2:2", "socket 2: image block 2 page 0 is at device block 3 page 0, expected device block 1022"}},
        {16, "Samsung Windows CE style", {{1, {2}}, {4, {5, 1023}}}, {{4, {6}}},
         {"--bad 4:6", "socket 1: image block 1 page 0 is at device block 1 page 0, expected device block 0 page 63"}},
        {99, "MTK File Trans format", {{1, {1, 11}}, {2, {4}}}, {},
         {"socket 1: image block 6 page 0 is at device block 6 page 0, but the job must not program that image block"}},
        {11,
         "File System style",
         {{1, {3, 1004, 1005}}, {2, {3, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013}}},
         {{3, {4}}},
         {"--bad 3:4", "socket 3: image block 4 page 0 is at device block 5 page 0, expected page 0 of a good block in "
                       "1004-1023"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        SchemeRules rules = FixtureOf(c.id);
        EXPECT_EQ(OneCase({c.id, c.name}, rules, c.kept, nullptr), "");
        ExpectReported(OneCase(skip, rules, c.broken, nullptr), 1, c.findings);
    }
}

TEST(HarnessRules, RemapAllFailsASocketWhoseRangeRunsShortOfItsOwnBadBlocks) {
    const SchemeUnderTest scheme{RemapTestScheme::kId, "Remap test scheme"};
    SchemeRules rules = Fixture("remap-all-kept", "#@ placement remap-all 900 909\n#@ max-bad 20\n#@ block0-must-be-good\n");
    auto plainRemap = [] { RemapTestScheme::Register(false); };
    EXPECT_EQ(OneCase(scheme, rules, {{2, {3, 5, 901}}}, plainRemap), "");
    // One bad user block, five bad range blocks: the remap scheme keeps the socket.
    ExpectReported(OneCase(scheme, rules, {{1, {3, 900, 901, 902, 903, 904}}}, plainRemap), scheme.id,
                   {"--bad 1:3,900,901,902,903,904", "socket 1 passed, expected it to fail at powerup (the scheme "
                                                     "refuses the socket: 6 bad blocks, 5 good blocks in the remap range)"});
}

TEST(HarnessRules, TopBlocksCatchABootBlockLeftOnABadBlock) {
    const SchemeUnderTest scheme{BootTopTestScheme::kId, "Boot-top test scheme"};
    SchemeRules rules = Fixture("top-blocks-kept", std::string("#@ top-blocks 11 10 9 8\n") + kBootTopLimits);
    auto keeps = [] { BootTopTestScheme::Register(false); };
    EXPECT_EQ(OneCase(scheme, rules, {{1, {2, 1022}}, {3, {1019, 1020, 1021}}, {4, {0, 9, 1000}}}, keeps), "");
    ExpectReported(OneCase(scheme, rules, {{2, {1021}}}, [] { BootTopTestScheme::Register(true); }, false), scheme.id,
                   {"--bad 2:1021", "socket 2: factory-bad block 1021 page 0 was programmed with image block 9 page 0"});
}

const char kListLimits[] = "#@ max-bad 20\n#@ block0-must-be-good\n";

TEST(HarnessRules, AreasPutEachItemOnTheFirstGoodBlocksOfItsRange) {
    SchemeRules rules = Fixture("areas", "#@ placement areas 0:0-3:2 4:4-9:3 20:20-29:2!\n");
    // Bad block 12 lies in no range and shifts nothing; the selected item
    // 20-21 is written though the host selects 0-7 only.
    SocketLayout layout = ComputeLayout(rules, {1, 5, 12}, 24, {0, 7});
    EXPECT_FALSE(layout.refusedAtPowerUp);
    const std::map<u32, u32> expected = {{0, 0}, {1, 2}, {4, 4}, {5, 6}, {6, 7}, {20, 20}, {21, 21}};
    EXPECT_EQ(layout.target, expected);
    // Three bad blocks in 0-3, whose reserve is two.
    EXPECT_TRUE(ComputeLayout(rules, {1, 2, 3}, 24, {0, 23}).refusedAtPowerUp);
    EXPECT_FALSE(ComputeLayout(rules, {1, 3, 10, 11}, 24, {0, 23}).refusedAtPowerUp);

    // Scheme 66 keeps its partitions' blocks; Skip Bad Blocks writes the
    // blocks between them.
    EXPECT_EQ(OneCase({66, "Skip with Partition style"}, FixtureOf(66), {{1, {1}}, {2, {5, 8}}, {4, {3, 12}}},
                      nullptr),
              "");
    SchemeRules areas = Fixture("areas-skip", std::string("#@ placement areas 0:0-3:2 4:4-9:3\n") + kListLimits);
    ExpectReported(OneCase({1, "Skip Bad Blocks"}, areas, {{3, {9}}}, nullptr), 1,
                   {"--bad 3:9", "socket 3: image block 2 page 0 is at device block 2 page 0, but the job must not "
                                 "program that image block"});
}

TEST(HarnessRules, PairedAreasPutThePairRangeOnAdjacentGoodBlocks) {
    SchemeRules rules = Fixture("paired-areas", "#@ placement paired-areas 2 5 0:0-15:8\n");
    const HostSelection all{0, 7};
    const struct {
        std::vector<u32> bad;
        std::map<u32, u32> target;
    } cases[] = {
        {{}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
        // (2, 3) holds a bad block: the pair moves on two, to (4, 5).
        {{3}, {{0, 0}, {1, 1}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 8}, {7, 9}}},
        // Block 1 bad: the pairs start at the odd block 3.
        {{1}, {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}}},
        {{2, 7}, {{0, 0}, {1, 1}, {2, 4}, {3, 5}, {4, 8}, {5, 9}, {6, 10}, {7, 11}}},
    };
    for (const auto& c : cases) {
        SocketLayout layout = ComputeLayout(rules, c.bad, 8, all);
        EXPECT_FALSE(layout.refusedAtPowerUp);
        EXPECT_EQ(layout.target, c.target);
    }
    // Four bad pairs still fit (image block 7 on 15); a fifth pushes it to 17,
    // though five bad blocks are within the reserve of eight.
    EXPECT_FALSE(ComputeLayout(rules, {3, 5, 7, 9}, 8, all).refusedAtPowerUp);
    EXPECT_TRUE(ComputeLayout(rules, {3, 5, 7, 9, 11}, 8, all).refusedAtPowerUp);

    const SchemeUnderTest paired{215, "Skip with Partition V21 style"};
    EXPECT_EQ(OneCase(paired, FixtureOf(215), {{1, {3}}, {2, {1}}, {3, {2, 7}}}, nullptr), "");
    // Scheme 66 reads the same partition but knows no pair range.
    SchemeRules pairedFor66 = Fixture("paired-areas-66", std::string("#@ placement paired-areas 2 5 0:0-15:8\n") +
                                                             kListLimits +
                                                             "SMP Partition Number=1\nSMP Partition 1 Start=0\n"
                                                             "SMP Partition 1 End=1023\nSMP Partition 1 Length=512\n");
    ExpectReported(OneCase({66, "Skip with Partition style"}, pairedFor66, {{2, {3}}}, nullptr), 66,
                   {"--bad 2:3", "socket 2: image block 3 page 0 is at device block 4 page 0, expected device block 5 "
                                 "page 0"});
}

// Whole-device jobs: a suite of their own, so that the build gives them an
// entry with a whole device's memory.
TEST(HarnessRulesWholeDevice, ZonesSkipWithinEachZone) {
    // Zones of 256 blocks: zone 0 holds image blocks 0-249, zones 1-3 200
    // each (250-449, 450-649, 650-849); blocks from 850 on are not written.
    SchemeRules rules = Fixture("zones", "#@ placement zones 256 200 250 6\n");
    SocketLayout layout = ComputeLayout(rules, {3, 300}, 900, {0, 899});
    EXPECT_FALSE(layout.refusedAtPowerUp);
    EXPECT_EQ(layout.target.at(3), 4u);
    EXPECT_EQ(layout.target.at(249), 250u);
    EXPECT_EQ(layout.target.at(250), 256u);
    EXPECT_EQ(layout.target.at(294), 301u);
    EXPECT_EQ(layout.target.at(450), 512u);
    EXPECT_EQ(layout.target.at(849), 967u);
    EXPECT_EQ(layout.target.count(850), 0u);
    // Seven bad blocks in zone 2 are one more than a zone takes.
    const std::vector<u32> seven = {512, 530, 600, 601, 700, 701, 767};
    EXPECT_TRUE(ComputeLayout(rules, seven, 900, {0, 899}).refusedAtPowerUp);
    EXPECT_FALSE(ComputeLayout(rules, std::vector<u32>(seven.begin() + 1, seven.end()), 900, {0, 899})
                     .refusedAtPowerUp);

    // Scheme 21 writes image block 1000 in zone 0; scheme 54 leaves it for
    // the next zone, which this device does not have.
    SchemeRules zone1001 =
        Fixture("zones-1001", std::string("#@ placement zones 1024 1000 1001 22\n#@ image-blocks 1001\n") + kListLimits);
    EXPECT_EQ(OneCase({21, "1000 Logical Block Skip"}, zone1001, {{1, {5}}}, nullptr), "");
    ExpectReported(OneCase({54, "1000 Logical Block Skip 2.0"}, zone1001, {{1, {5}}}, nullptr), 54,
                   {"--bad 1:5", "socket 1: image block 1000 page 0 is missing from device block 1001 page 0"});
}

TEST(HarnessRules, MovedSkipCountsEveryRangeFromBlockZero) {
    SchemeRules rules = Fixture("moved-skip", "#@ placement moved-skip 0-3:0 4-7:10\n");
    SocketLayout layout = ComputeLayout(rules, {2}, 8, {0, 7});
    const std::map<u32, u32> expected = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 11}, {5, 12}, {6, 13}, {7, 14}};
    EXPECT_EQ(layout.target, expected);
    // Six bad blocks leave block 9 the fourth good one; a seventh pushes
    // image block 3 onto block 10.
    SocketLayout six = ComputeLayout(rules, {1, 2, 3, 4, 5, 6}, 8, {0, 7});
    EXPECT_FALSE(six.refusedAtPowerUp);
    EXPECT_EQ(six.target.at(3), 9u);
    EXPECT_EQ(six.target.at(4), 16u);
    EXPECT_TRUE(ComputeLayout(rules, {1, 2, 3, 4, 5, 6, 7}, 8, {0, 7}).refusedAtPowerUp);
    // Image blocks in no range are not written.
    EXPECT_EQ(ComputeLayout(Fixture("moved-skip-gap", "#@ placement moved-skip 0-1:0 4-5:10\n"), {}, 8, {0, 7})
                  .target.count(2),
              0u);

    EXPECT_EQ(OneCase({213, "MTK_MTD_MP"}, FixtureOf(213), {{1, {2}}, {3, {1, 2, 3, 4, 5, 6}}}, nullptr), "");
    SchemeRules moved = Fixture("moved-skip-skip", std::string("#@ placement moved-skip 0-3:0 4-7:10\n") + kListLimits);
    ExpectReported(OneCase({1, "Skip Bad Blocks"}, moved, {}, nullptr), 1,
                   {"socket 1: image block 4 page 0 is at device block 4 page 0, expected device block 10 page 0"});
}

TEST(HarnessRules, SelectedBlocksAreWrittenWhateverTheHostSelected) {
    // Scheme 178 writes the first block of each code partition.
    SocketLayout layout = ComputeLayout(FixtureOf(178), {2}, 8, {1, 3});
    const std::map<u32, u32> expected = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 5}, {6, 7}};
    EXPECT_EQ(layout.target, expected);
    // Skip Bad Blocks writes only what the host selects.
    SchemeRules rules = Fixture("selects-blocks", std::string("#@ selects-blocks 0 4 6\n") + kListLimits);
    ExpectReported(Joined(EveryCase({1, "Skip Bad Blocks"}, rules, nullptr)), 1,
                   {"case \"part of the image selected\"", "--blocks ", " is missing from device block "});
}

TEST(HarnessRules, SkipFromLeavesTheFirstBlocksToOtherRules) {
    SchemeRules rules = Fixture("skip-from", "#@ placement skip-from 1\n#@ top-blocks 0\n");
    SocketLayout layout = ComputeLayout(rules, {0, 2, 1023}, 8, {0, 7});
    EXPECT_EQ(layout.target.at(0), 1022u);
    EXPECT_EQ(layout.target.at(1), 1u);
    EXPECT_EQ(layout.target.at(2), 3u);
    EXPECT_EQ(layout.target.at(7), 8u);
    // Outside the host's selection only with selects-partitions.
    EXPECT_EQ(ComputeLayout(rules, {}, 8, {0, 3}).target.count(5), 0u);
    SchemeRules selecting = Fixture("skip-from-selecting", "#@ placement skip-from 1\n#@ selects-partitions\n");
    EXPECT_EQ(ComputeLayout(selecting, {}, 8, {0, 3}).target.at(5), 4u);
}

const char kSectorLayoutFixture[] =
    "#@ placement skip\n"
    "#@ max-bad 20\n"
    "#@ block0-must-be-good\n"
    "#@ sector-layout\n"
    "Check BB Marker In DataFile=0\n"
    "Disable Kinetra=1\n";

TEST(HarnessRules, SectorLayoutPagesAreTheImageInSectors) {
    const SchemeUnderTest scheme{SectorLayoutTestScheme::kId, "Sector-layout test scheme"};
    SchemeRules rules = Fixture("sector-layout", kSectorLayoutFixture);
    EXPECT_EQ(Joined(EveryCase(scheme, rules, [] { SectorLayoutTestScheme::Register(false); })), "");
    // Pages written as the image holds them break the rule.
    ExpectReported(OneCase(scheme, rules, {}, [] { SectorLayoutTestScheme::Register(true); }), scheme.id,
                   {"image block 0 page 0 at device block 0 page 0 differs from the image"});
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
        {"#@ partition-settings QMP 2", "partition-settings needs a PREFIX and the first row's number, 0 or 1"},
        {"#@ bad-block-fails-socket", "bad-block-fails-socket needs at least one number"},
        {"#@ required-good-blocks 5 4", "required-good-blocks needs FIRST <= LAST < 1024"},
        {"#@ mark-bytes 0 64", "mark-bytes takes numbers or spans A-B below 64, not \"64\""},
        {"#@ selects-blocks 7-5", "selects-blocks takes numbers or spans A-B below 1024, not \"7-5\""},
        {"#@ not-written", "not-written needs at least one image block B[-B2]"},
        {"#@ not-written 5-1024", "not-written takes image blocks B[-B2] below 1024, not \"5-1024\""},
        {"#@ mark-position 0", "mark-position needs a spare byte 1 to 63"},
        {"#@ erases-image-blocks 0", "erases-image-blocks needs 1 to 1024 image blocks"},
        {"#@ fixed-block 1004", "fixed-block needs two numbers"},
        {"#@ placement boot-top 4", "placement boot-top needs max-bad"},
        {"#@ stream-error", "stream-error needs one number"},
        {"#@ fills-spare", "unknown rule \"fills-spare\""},
        {"#@ placement shifted-by-one-page", "placement shifted-by-one-page needs the table block's number"},
        {"#@ placement gbbm", "placement gbbm needs the RBA area's Start block"},
        {"#@ placement mtk-file-trans", "placement mtk-file-trans needs Start, Size and CodeFlag of MTK partition 1"},
        {"#@ top-blocks", "top-blocks needs at least one image block"},
        {"#@ top-blocks 1024", "top-blocks takes image blocks below 1024"},
        {"#@ placement skip-after 1024", "placement skip-after needs a block count 0 to 1023"},
        {"#@ max-bad-in 3-0 2", "max-bad-in needs A-B N"},
        {"#@ max-bad-in 0-1024 2", "max-bad-in needs A-B N"},
        {"#@ placement mbbs", "placement mbbs needs ALG_MBBS partitions"},
        {"#@ placement skip-from", "placement skip-from needs the first image block FIRST < 1024"},
        {"#@ placement skip-from 1024", "placement skip-from needs the first image block FIRST < 1024"},
        {"#@ placement partitions\nQMP Partition 1 Start=0", "partition 1 needs Start, End and Length, or none of them"},
        {"#@ placement areas", "placement areas needs at least one IMG:FIRST-LAST:COUNT item"},
        {"#@ placement areas 0:0-3:5", "areas takes IMG:FIRST-LAST:COUNT[!] items"},
        {"#@ placement areas 0:0-1024:5", "areas takes IMG:FIRST-LAST:COUNT[!] items"},
        {"#@ placement areas 4:4-9:3 0:0-3:2", "areas' device ranges must be ascending and apart"},
        {"#@ placement filled-areas", "placement filled-areas needs at least one IMG:FIRST-LAST:COUNT item"},
        {"#@ placement filled-areas 0:0-3:2>x", "filled-areas takes IMG:FIRST-LAST:COUNT[!][>FILL] items"},
        {"#@ placement filled-areas 0:0-3:2>1023", "filled-areas takes IMG:FIRST-LAST:COUNT[!][>FILL] items"},
        {"#@ placement filled-areas 4:4-9:3 0:0-3:2>8", "filled-areas' device ranges must be ascending and apart"},
        {"#@ image-erased", "image-erased needs at least one block"},
        {"#@ image-erased 5-4", "image-erased takes blocks B or B-B2 below 1024, not \"5-4\""},
        {"#@ placement paired-areas 2 4 0:0-15:8", "placement paired-areas needs PFIRST and PLAST, an even number"},
        {"#@ placement paired-areas 20 21 0:0-15:8", "placement paired-areas needs an item with IMG = FIRST"},
        {"#@ placement zones 1024 1000", "placement zones needs ZONE PER FIRST MAXBAD"},
        {"#@ placement zones 1024 1000 1010 22", "placement zones needs 0 < ZONE <= 1024 and FIRST and PER"},
        {"#@ placement moved-skip 0-3", "moved-skip takes FIRST-LAST:DEV ranges below 1024"},
        {"#@ placement moved-skip 0-3:0 4-7:2", "moved-skip range 0-3 does not fit below the next DEV"},
        {"#@ placement moved-skip 4-7:10 0-3:0", "moved-skip's image ranges must be ascending and apart"},
        {"#@ selects-blocks", "selects-blocks needs at least one number"},
        {"#@ max-bad-in 0-3 2 1-2", "max-bad-in needs A-B N"},
        {"#@ max-bad-in 0-3,5-1024 2", "max-bad-in needs A-B N"},
        {"#@ placement remap 10 20 +9-10", "placement remap's spare blocks need +C-D, C <= D < FIRST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string path = testsupport::TestTempDir().File("harness-rules-bad.txt");
        std::ofstream(path) << c.line << "\n";
        SchemeRules rules;
        std::string error;
        EXPECT_FALSE(LoadSchemeRules(path, rules, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// ---- placement filled-areas and the rule image-erased

// Scheme 250's fixture with its placement line replaced.
std::string UbiFixtureWithPlacement(const std::string& placement) {
    std::ifstream in(std::string(NANDMOD_SOURCE_DIR) + "/tests/conformance/fixtures/250.txt");
    std::string text, line;
    while (std::getline(in, line)) text += (line.rfind("#@ placement ", 0) == 0 ? placement : line) + "\n";
    return text;
}

TEST(HarnessRules, FilledAreasPutAFillOnTheGoodBlocksItsItemLeavesOver) {
    SchemeRules rules = Fixture("filled-areas", "#@ placement filled-areas 1:1-6:2!>6 3:7-11:3\n");
    // Bad blocks 2 and 4: the item on 1 and 3, its fill's first two blocks
    // on 5 and 6, the other two nowhere.
    const std::map<u32, u32> expected = {{1, 1}, {2, 3}, {3, 7}, {4, 8}, {5, 9}, {6, 5}, {7, 6}};
    EXPECT_EQ(ComputeLayout(rules, {2, 4}, 10, {0, 9}).target, expected);
    // The fill is programmed as its item is, whatever the host selected.
    const std::map<u32, u32> selected = {{1, 1}, {2, 2}, {3, 7}, {4, 8}, {5, 9}, {6, 3}, {7, 4}, {8, 5}, {9, 6}};
    EXPECT_EQ(ComputeLayout(rules, {}, 10, {3, 5}).target, selected);
    EXPECT_TRUE(ComputeLayout(rules, {1, 2, 3, 4, 5}, 10, {0, 9}).refusedAtPowerUp);

    SchemeRules ubi = FixtureOf(250);
    FixtureImage image = ImageOf(ubi, 250);
    EXPECT_TRUE(image.Erased(6, 0));
    EXPECT_TRUE(image.Erased(9, 63));
    EXPECT_FALSE(image.Erased(5, 63));
    EXPECT_EQ(OneCase({250, "HUMAX UBI Style"}, ubi, {{1, {2, 4}}, {3, {1, 3, 5, 6}}}, nullptr), "");
    // Without the fill, the empty blocks' header pages stand where the
    // placement expects nothing.
    SchemeRules unfilled = Fixture("filled-areas-unfilled", UbiFixtureWithPlacement("#@ placement areas 1:1-6:2! 3:7-11:3"));
    ExpectReported(OneCase({250, "HUMAX UBI Style"}, unfilled, {}, nullptr), 250,
                   {"socket 1: device block 3 page 0 holds data that is neither an image page nor a mark"});
}

TEST(HarnessRules, ErasedImageBlocksMustLieInTheImage) {
    SchemeRules outside = Fixture("image-erased-outside", "#@ image-blocks 4\n#@ image-erased 3-4\n");
    FixtureImage image;
    std::string error;
    EXPECT_FALSE(image.Load(outside, 1, error));
    EXPECT_EQ(error, "image-erased outside the image");
}

// The mixed-style scheme's fixture, less the rule lines named.
std::string MixedStyleFixtureWithout(const std::vector<std::string>& rules) {
    std::ifstream in(std::string(NANDMOD_SOURCE_DIR) + "/tests/conformance/fixtures/156.txt");
    std::string text, line;
    while (std::getline(in, line)) {
        bool drop = false;
        for (const std::string& rule : rules) drop = drop || line == rule;
        if (!drop) text += line + "\n";
    }
    return text;
}

TEST(HarnessRules, TheSchemesOwnRefusalsCarryTheirOperation) {
    const SchemeUnderTest scheme{156, "Mixed style Multiple Partition"};
    // Two bad blocks in partition 2 (one spare block): the scheme fails the
    // socket with operation 7; block 0 bad is the shared check's operation 6.
    const std::map<int, std::vector<u32>> bad = {{2, {4, 5}}, {3, {0}}};
    SchemeRules keeps = Fixture("refusal-operation", MixedStyleFixtureWithout({}));
    EXPECT_EQ(keeps.refusalOperation, 7u);
    EXPECT_EQ(OneCase(scheme, keeps, bad, nullptr), "");
    SchemeRules plain = Fixture("refusal-operation-plain", MixedStyleFixtureWithout({"#@ refusal-operation 7"}));
    ExpectReported(OneCase(scheme, plain, bad, nullptr), scheme.id,
                   {"--bad 2:4,5", "socket 2 was failed (first report: powerup, operation 7",
                    "expected at powerup with operation 6"});
}

TEST(HarnessRules, ABlockTheSchemeSelectsIsProgrammedWhateverTheHostSelected) {
    const SchemeUnderTest scheme{156, "Mixed style Multiple Partition"};
    SchemeRules keeps = Fixture("selects-blocks", MixedStyleFixtureWithout({}));
    EXPECT_EQ(keeps.selectedBlocks, std::vector<u32>{7});
    EXPECT_EQ(Joined(EveryCase(scheme, keeps, nullptr)), "");
    // Without the rule the map block, which the host left out, is a write
    // the harness does not expect.
    SchemeRules plain = Fixture("selects-blocks-plain", MixedStyleFixtureWithout({"#@ selects-blocks 7"}));
    ExpectReported(Joined(EveryCase(scheme, plain, nullptr)), scheme.id,
                   {"--blocks 2-5", "device block 7 page 0 holds data that is neither an image page nor a mark"});
}

std::string SixBlockSettings(bool boot) {
    return std::string("RBA area: Start block=1000\nRBA area: Number of blocks=24\nUnlocked area: Start block=100\n") +
           (boot ? "BootCode SizeBlock=5\n" : "UBA area: Start block=0\n");
}

TEST(HarnessRules, GbbmSixTakesFourRbaAndTwoTopControlBlocks) {
    SchemeRules rules = Fixture("gbbm-six", "#@ placement gbbm-six\n" + SixBlockSettings(false));
    // RBA blocks 1000, 1002, 1003, 1004 (1001 bad), top blocks 1022, 1021 (1023 bad).
    SocketLayout layout = ComputeLayout(rules, {7, 150, 1001, 1023}, 1006, {0, 1005});
    EXPECT_EQ(layout.target.at(7), 1020u);    // below top block 2
    EXPECT_EQ(layout.target.at(150), 1005u);  // above RBA block 4
    const u32 control[6] = {1000, 1002, 1003, 1004, 1022, 1021};
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(layout.target.at(1000 + i), control[i]);
}

TEST(HarnessRules, XsrBootSkipsTheBootAreaAndRefusesAShortOne) {
    SchemeRules rules = Fixture("xsr-boot", "#@ placement xsr-boot\n" + SixBlockSettings(true));
    SocketLayout layout = ComputeLayout(rules, {2, 6, 50}, 1006, {0, 1005});
    const u32 boot[5] = {0, 1, 3, 4, 5};
    for (u32 b = 0; b < 5; ++b) EXPECT_EQ(layout.target.at(b), boot[b]);
    EXPECT_FALSE(layout.target.count(5) || layout.target.count(7));
    EXPECT_EQ(layout.target.at(50), 1021u);
    EXPECT_FALSE(layout.refusedAtPowerUp);
    EXPECT_TRUE(ComputeLayout(rules, {1, 2, 3, 4}, 1006, {0, 1005}).refusedAtPowerUp);
}

TEST(HarnessRules, PocketMoryMovesTocPairsReplacementsAndTheContext) {
    std::string text = "#@ placement pocketmory\n";
    const u32 parts[7][3] = {{2, 9, 8}, {10, 13, 1}, {14, 19, 4}, {20, 499, 400}, {500, 507, 1}, {508, 539, 0},
                             {540, 1023, 400}};
    for (u32 k = 0; k < 7; ++k) {
        const std::string n = "PocketMory " + std::to_string(k + 1) + " ";
        text += n + "Start=" + std::to_string(parts[k][0]) + "\n" + n + "End=" + std::to_string(parts[k][1]) + "\n" +
                n + "Length=" + std::to_string(parts[k][2]) + "\n";
    }
    SchemeRules rules = Fixture("pocketmory", text);
    SocketLayout layout = ComputeLayout(rules, {10, 15, 25, 500, 600}, 1024, {0, 1023});
    EXPECT_FALSE(layout.refusedAtPowerUp) << layout.why;
    EXPECT_EQ(layout.target.at(10), 11u);
    EXPECT_EQ(layout.target.at(14), 16u);  // (14, 15) is not a good pair
    EXPECT_EQ(layout.target.at(17), 19u);
    EXPECT_EQ(layout.target.at(25), 508u);
    EXPECT_EQ(layout.target.at(600), 509u);
    // Flag byte 0 holds block 501's state: good, so the context goes to 501.
    EXPECT_EQ(layout.target.at(500), 501u);
    EXPECT_FALSE(layout.target.count(1) || layout.target.count(450) || layout.target.count(1000));
    EXPECT_TRUE(ComputeLayout(rules, {5}, 1024, {0, 1023}).refusedAtPowerUp);       // partition 1 keeps its blocks
    EXPECT_TRUE(ComputeLayout(rules, {14, 17}, 1024, {0, 1023}).refusedAtPowerUp);  // one good pair short
    // The context: the pair of the first flag byte that says good (its later
    // block good), on its first block unless that one is bad.
    struct ContextCase {
        std::vector<u32> bad;
        u32 context;  // 0: the socket fails
    };
    const ContextCase contexts[] = {
        {{501}, 502}, {{500, 502}, 501}, {{501, 503, 505}, 506}, {{500, 501, 503, 505, 507}, 0},
        {{501, 503, 505, 507}, 500},  // no byte says good: the first block, good
    };
    for (const ContextCase& c : contexts) {
        const SocketLayout placed = ComputeLayout(rules, c.bad, 1024, {0, 1023});
        EXPECT_EQ(placed.refusedAtPowerUp, c.context == 0) << c.bad.front();
        if (c.context) {
            EXPECT_EQ(placed.target.at(500), c.context) << c.bad.front();
        }
    }
    // A bad block the job does not write fails no socket: block 5 outside
    // the selection, partition 1's block 9 beyond an 8-block image.
    EXPECT_FALSE(ComputeLayout(rules, {5}, 1024, {6, 1023}).refusedAtPowerUp);
    EXPECT_FALSE(ComputeLayout(rules, {9}, 8, {0, 7}).refusedAtPowerUp);
    EXPECT_TRUE(ComputeLayout(rules, {9}, 10, {0, 9}).refusedAtPowerUp);
    // Block 25's replacement 508 is bad: only a job that writes 25 fails.
    EXPECT_TRUE(ComputeLayout(rules, {25, 508}, 1024, {0, 1023}).refusedAtPowerUp);
    EXPECT_FALSE(ComputeLayout(rules, {25, 508}, 1024, {26, 1023}).refusedAtPowerUp);

    // The scheme keeps the rule: its context on 501 when 500 is bad, and bad
    // blocks beyond the 8-block image (partition 1's 9, partition 4's 25
    // with its bad replacement 508) leave the socket served.
    const SchemeUnderTest pocketMory{111, "Samsung PocketMory Filesystem"};
    EXPECT_EQ(OneCase(pocketMory, FixtureOf(111), {{1, {25, 508}}, {2, {500}}, {3, {500, 502}}, {4, {9}}}, nullptr),
              "");
}

TEST(HarnessRules, NotWrittenBlocksLeaveThePlacementAndSelectedTopBlocksStayOnTop) {
    SchemeRules rules = Fixture("not-written", "#@ placement skip\n#@ top-blocks 1023 1022\n#@ not-written 8-1021\n"
                                               "#@ selects-blocks 0-7 1022-1023\n");
    EXPECT_EQ(rules.selectedBlocks, (std::vector<u32>{0, 1, 2, 3, 4, 5, 6, 7, 1022, 1023}));
    // Host selects 100-200 only: the scheme's own blocks stay, the rest of
    // the range and everything not written are out.
    SocketLayout layout = ComputeLayout(rules, {3, 1023}, 1024, {100, 200});
    EXPECT_EQ(layout.target.size(), 10u);
    EXPECT_EQ(layout.target.at(7), 8u);        // skips bad block 3
    EXPECT_EQ(layout.target.at(1023), 1022u);  // the highest good block
    EXPECT_EQ(layout.target.at(1022), 1021u);
    EXPECT_FALSE(layout.target.count(8) || layout.target.count(150) || layout.target.count(1021));
}

// The streamed FPGA path takes no left-out (null) page.
const char kReadWindowFixture[] = "#@ placement read-window 2 4 moved\nDisable Kinetra=1\n";

TEST(HarnessRules, ReadWindowLeavesOutBlocksBadOnAnySocket) {
    const SchemeUnderTest scheme{ReadWindowTestScheme::kId, "Read-window test scheme"};
    SchemeRules rules = Fixture("read-window", kReadWindowFixture);
    EXPECT_EQ(Joined(EveryCase(scheme, rules, [] { ReadWindowTestScheme::Register(false); })), "");

    // Device block 3 (image block 1) is bad on socket 2: left out everywhere.
    const SocketLayout layout = ComputeLayout(rules, {3}, 8, {0, 7});
    EXPECT_EQ(layout.target, (std::map<u32, u32>{{0, 2}, {2, 4}, {3, 5}}));
    EXPECT_EQ(OneCase(scheme, rules, {{2, {3}}}, [] { ReadWindowTestScheme::Register(false); }), "");

    // Looking up image block 1 instead writes it on device block 3, and
    // leaves out image block 3.
    ExpectReported(OneCase(scheme, rules, {{2, {3}}}, [] { ReadWindowTestScheme::Register(true); }), scheme.id,
                   {"--bad 2:3", "socket 1: image block 1 page 0 is at device block 3 page 0, but the job must not "
                                 "program that image block",
                    "socket 1: image block 3 page 0 is missing from device block 5 page 0"});
}

TEST(HarnessRules, ReadWindowReadsLeftOutBlocksErased) {
    SchemeRules rules = Fixture("read-window-same", "#@ placement read-window 2 4\n");
    ConformanceCase c = MakeCaseWithBadBlocks(rules, ReadWindowTestScheme::kId, {{1, {4}}}, ImageOf(rules, 0));
    EXPECT_EQ(c.layouts.at(3).target, (std::map<u32, u32>{{2, 2}, {3, 3}, {5, 5}}));
    // A read that returns data at a block the window leaves out is reported.
    nandjob::JobResult result;
    result.readBack[3] = std::vector<u8>(size_t(8) * nandjob::kPagesPerBlock * nandjob::kPageBytes, 0xFF);
    result.readBack[3][size_t(4) * nandjob::kPagesPerBlock * nandjob::kPageBytes + 5] = 0;
    EXPECT_EQ(ReadLeftOutFindings(c, 3, result),
              (std::vector<std::string>{"socket 3: read-back of block 4 page 0, which the scheme leaves out, is not "
                                        "erased"}));
    result.readBack[3].assign(result.readBack[3].size(), 0xFF);
    EXPECT_TRUE(ReadLeftOutFindings(c, 3, result).empty());
}

const char kHiffsBootFixture[] =
    "HiFFS Version=0\n"
    "BootCode SizeBlock=4\n"
    "#@ image-blocks 32\n"
    "#@ placement hiffs-boot\n"
    "#@ max-bad 20\n"
    "#@ block0-must-be-good\n";

TEST(HarnessRules, HiffsBootSkipsTheBootCodeAndReplacesUserBlocksFromTheTop) {
    const SchemeUnderTest scheme{HiffsBootTestScheme::kId, "HiFFS boot test scheme"};
    SchemeRules rules = Fixture("hiffs-boot", kHiffsBootFixture);
    EXPECT_EQ(Joined(EveryCase(scheme, rules, [] { HiffsBootTestScheme::Register(false); })), "");

    SocketLayout layout = ComputeLayout(rules, {2, 12}, 32, {0, 31});
    EXPECT_EQ(layout.target.at(2), 3u);
    EXPECT_EQ(layout.target.count(4), 0u);  // past the boot code
    EXPECT_EQ(layout.target.at(12), kAnyInRange);
    EXPECT_EQ(layout.target.at(31), 31u);
    EXPECT_EQ(layout.rangeFirst, 1002u);
    // Five bad boot blocks: one more than the padding of four.
    EXPECT_TRUE(ComputeLayout(rules, {1, 2, 3, 5, 7}, 32, {0, 31}).refusedAtPowerUp);
    // The map blocks of an image that reaches them: the reserved area's first good blocks.
    layout = ComputeLayout(rules, {1002}, 1024, {0, 31});
    EXPECT_EQ(layout.target.at(1002), 1003u);
    EXPECT_EQ(layout.target.at(1003), 1004u);
    EXPECT_EQ(layout.target.count(1004), 0u);

    ExpectReported(OneCase(scheme, rules, {{4, {12}}}, [] { HiffsBootTestScheme::Register(true); }), scheme.id,
                   {"--bad 4:12", "socket 4: image block 12 page 0 is at device block 1001 page 0, expected page 0 "
                                  "of a good block in 1002-1023 that holds no other image block"});
}

}  // namespace
}  // namespace conformance
