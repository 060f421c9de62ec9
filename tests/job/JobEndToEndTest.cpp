// Whole jobs through nandjob's own code path (command line, host, module,
// simulated programmer, outputs), checked from the files a job writes
// against an independent computation of where each image block belongs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "DeviceGeometry.h"
#include "JobImages.h"
#include "JobOptions.h"
#include "JobRunner.h"
#include "PageDump.h"
#include "ScopedTempDir.h"

using namespace nandjob;

namespace {

constexpr u32 kImageBlocks = 3;

// Socket-fail operation codes and engine results.
constexpr u32 kOpId = 0, kOpErase = 2, kOpProgram = 3, kOpVerify = 5, kOpRead = 6;
constexpr int kAborted = 1;

// Socket mask bit of host socket 1-4.
u32 Bit(int hostSocket) { return 1u << (4 - hostSocket); }

// A small image of its own, independent of nandjob's default: every byte
// depends on its page and column; the spare area's mark byte stays erased.
std::vector<u8> TestImage(u32 blocks = kImageBlocks) {
    std::vector<u8> image(size_t(blocks) * kBlockBytes);
    for (size_t page = 0; page < size_t(blocks) * kPagesPerBlock; ++page)
        for (u32 i = 0; i < kPageBytes; ++i) image[page * kPageBytes + i] = u8(page * 7 + i * 13 + (i >> 8));
    for (size_t page = 0; page < size_t(blocks) * kPagesPerBlock; ++page) image[page * kPageBytes + kMainBytes] = 0xFF;
    return image;
}

std::vector<u8> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct JobRun {
    JobResult result;
    nlohmann::json report;
    // The run's folder, removed with the last copy of the run.
    std::shared_ptr<testsupport::ScopedTempDir> folder;
    std::string outDir;
    // Host socket -> device page -> bytes, from socket-N.pages.
    std::map<int, std::map<u32, std::vector<u8>>> pages;
    std::map<int, std::vector<u8>> read;
    std::vector<std::string> events;

    const nlohmann::json& Operation(const std::string& name) const {
        for (const auto& op : report["operations"])
            if (op["name"] == name) return op;
        static const nlohmann::json none;
        ADD_FAILURE() << "no operation " << name;
        return none;
    }
    bool EventPosted(const std::string& text) const {
        return std::any_of(events.begin(), events.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

JobRun RunWith(std::vector<std::string> args, const std::vector<u8>& image = TestImage()) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    static int runs = 0;
    auto folder = std::make_shared<testsupport::ScopedTempDir>(std::string(test->test_suite_name()) + "-" + test->name() + "-" +
                                                  std::to_string(++runs));
    const std::string dir = folder->Path();
    std::string imagePath = dir + "/image.bin";
    {
        std::ofstream file(imagePath, std::ios::binary);
        file.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
    JobRun run;
    run.folder = folder;
    run.outDir = dir + "/out";
    args.insert(args.begin(), {"--image", imagePath, "--out", run.outDir, "--quiet"});
    JobOptions options;
    ParseOutcome parsed = ParseJobOptions(args, options);
    EXPECT_EQ(parsed.status, ParseStatus::Run) << parsed.message;
    std::ostringstream terminal;
    run.result = RunJob(options, terminal);
    std::ifstream report(run.outDir + "/report.json");
    if (report) run.report = nlohmann::json::parse(report);
    for (int socket = 1; socket <= 4; ++socket) {
        std::vector<DumpedPage> dump;
        std::string error;
        if (ReadPageDump(run.outDir + "/socket-" + std::to_string(socket) + ".pages", dump, error))
            for (DumpedPage& page : dump) run.pages[socket][page.page] = std::move(page.bytes);
        std::string readPath = run.outDir + "/read-" + std::to_string(socket) + ".bin";
        if (std::filesystem::exists(readPath)) run.read[socket] = FileBytes(readPath);
    }
    std::ifstream events(run.outDir + "/events.log");
    for (std::string line; std::getline(events, line);) run.events.push_back(line);
    return run;
}

nlohmann::json Fail(u32 op, u32 mask, u32 address, u32 detail) {
    return {{"operation", op}, {"mask", mask}, {"address", address}, {"detail", detail}};
}

// The socket's device holds image block b at device block place[b], and
// nothing else outside the blocks listed in `others`.
void ExpectImageAt(const JobRun& run, int socket, const std::vector<u8>& image, const std::vector<u32>& place,
                   const std::vector<u32>& others = {}) {
    SCOPED_TRACE("socket " + std::to_string(socket));
    ASSERT_TRUE(run.pages.count(socket)) << "no dump";
    const auto& pages = run.pages.at(socket);
    for (u32 b = 0; b < place.size(); ++b)
        for (u32 p = 0; p < kPagesPerBlock; ++p) {
            auto found = pages.find(place[b] * kPagesPerBlock + p);
            ASSERT_NE(found, pages.end()) << "image block " << b << " page " << p << " missing";
            ASSERT_EQ(found->second, ImagePage(image, b, p)) << "image block " << b << " page " << p;
        }
    for (const auto& page : pages) {
        u32 block = page.first / kPagesPerBlock;
        bool expected = std::find(place.begin(), place.end(), block) != place.end() ||
                        std::find(others.begin(), others.end(), block) != others.end();
        EXPECT_TRUE(expected) << "unexpected page " << page.first;
    }
}

std::vector<u8> ZeroPage() { return std::vector<u8>(kPageBytes, 0x00); }

}  // namespace

// ---- where the image lands ----

// Skip Bad Blocks writes image block n to the n-th good block of each socket;
// verify passes and a read gives every socket's image back.
TEST(JobEndToEnd, SkipSchemePlacesTheImageAroundEachSocketsBadBlocks) {
    const std::map<int, std::vector<u32>> bad = {{1, {1}}, {2, {2, 3}}, {3, {}}, {4, {1, 2, 4}}};
    JobRun run = RunWith({"--scheme", "1", "--bad", "1:1", "--bad", "2:2,3", "--bad", "4:1,2,4", "erase", "program",
                          "verify", "read"});
    EXPECT_EQ(run.result.exitStatus, kExitPass) << run.result.message;
    std::vector<std::string> names;
    for (const auto& op : run.report["operations"]) {
        names.push_back(op["name"]);
        EXPECT_TRUE(op["socket_fails"].empty()) << op["name"];
        if (!op["result"].is_null()) {
            EXPECT_EQ(op["result"], 0) << op["name"];
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"powerup", "erase", "program", "verify", "read", "powerdown"}));
    EXPECT_TRUE(run.report["error"].is_null());
    EXPECT_EQ(run.report["partial_program_violations"], 0);
    EXPECT_GT(run.report["simulated_seconds"].get<double>(), 0.0);

    const std::vector<u8> image = TestImage();
    for (const auto& socket : bad) {
        std::vector<u32> place;
        for (u32 b = 0; b < kImageBlocks; ++b) place.push_back(SkipPlace(b, socket.second));
        // The factory-bad blocks keep their marks: the erase spares them.
        ExpectImageAt(run, socket.first, image, place, socket.second);
        for (u32 block : socket.second) {
            ASSERT_TRUE(run.pages.at(socket.first).count(block * kPagesPerBlock)) << "mark of block " << block;
            EXPECT_NE(run.pages.at(socket.first).at(block * kPagesPerBlock)[kMainBytes], 0xFF);
        }
        EXPECT_EQ(run.read.at(socket.first), image) << "read-back of socket " << socket.first;
    }
}

// Scheme None writes block for block, whatever the sockets' bad blocks; a bad
// block outside the image stays as the maker marked it.
TEST(JobEndToEnd, NoneSchemeWritesTheImageOneToOne) {
    JobRun run = RunWith({"--scheme", "0", "--sockets", "1,3", "--bad", "3:7", "program", "verify", "read"});
    EXPECT_EQ(run.result.exitStatus, kExitPass) << run.result.message;
    const std::vector<u8> image = TestImage();
    ExpectImageAt(run, 1, image, {0, 1, 2});
    ExpectImageAt(run, 3, image, {0, 1, 2}, {7});
    EXPECT_EQ(run.read.at(1), image);
    EXPECT_EQ(run.read.at(3), image);
    // Empty sockets have no dump and no read-back.
    EXPECT_FALSE(run.pages.count(2));
    EXPECT_FALSE(run.read.count(4));
}

// A later job starts its devices from an earlier job's dumps, and a read
// gives each socket's own content: a page changed in socket 3's dump shows
// in read-3.bin only.
TEST(JobEndToEnd, DevicesCarryOverFromAnEarlierRun) {
    JobRun first = RunWith({"--scheme", "1", "--bad", "2:1", "program"});
    ASSERT_EQ(first.result.exitStatus, kExitPass) << first.result.message;
    JobRun second = RunWith({"--scheme", "1", "--devices", first.outDir, "verify"});
    EXPECT_EQ(second.result.exitStatus, kExitPass) << second.result.message;
    EXPECT_EQ(second.pages, first.pages);

    std::vector<DumpedPage> dump;
    std::string error;
    std::string path = first.outDir + "/socket-3.pages";
    ASSERT_TRUE(ReadPageDump(path, dump, error)) << error;
    const u32 changedPage = 2 * kPagesPerBlock + 5;
    for (DumpedPage& page : dump)
        if (page.page == changedPage) page.bytes[10] = u8(~page.bytes[10]);
    ASSERT_TRUE(WritePageDump(path, dump, error)) << error;
    JobRun third = RunWith({"--scheme", "1", "--devices", first.outDir, "read"});
    EXPECT_EQ(third.result.exitStatus, kExitPass) << third.result.message;
    std::vector<u8> expected = TestImage();
    for (int socket : {1, 2, 4}) EXPECT_EQ(third.read.at(socket), expected) << socket;
    expected[size_t(changedPage) * kPageBytes + 10] ^= 0xFF;
    EXPECT_EQ(third.read.at(3), expected);
}

// ---- failing sockets ----

// Each fault fails just its socket with the engine's own report; the
// other sockets finish the job with the image in place.
TEST(JobEndToEnd, AFaultFailsJustItsSocket) {
    const std::vector<u8> image = TestImage();
    // What the compare-data port reads back after a status poll: ready | not protected.
    const u32 statusExpectation = 0xC0;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int failedSocket;
        const char* operation;
        nlohmann::json report;
        // Image blocks that reach the failed socket's device.
        std::vector<u32> failedSocketBlocks;
    };
    const Case cases[] = {
        {"program failure on block 1 of socket 2",
         {"--fail-program", "2:1", "program", "verify"},
         2, "program", Fail(kOpProgram, Bit(2), 1u << 12 | 0, statusExpectation), {0}},
        {"erase failure on block 1 of socket 3",
         {"--blocks", "0-2", "--fail-erase", "3:1", "erase", "program", "verify"},
         3, "erase", Fail(kOpErase, Bit(3), 1u << 12, statusExpectation), {}},
        // The first verified page is block 1 page 0; the compare data left
        // in the port is that page's last byte.
        {"three bit flips against a limit of two on socket 1",
         {"--blocks", "1-2", "--bitflips", "1:3", "--set", "Error bits allowed in one page=2", "program", "verify"},
         1, "verify", Fail(kOpVerify, Bit(1), 1u << 12 | 0, ImagePage(image, 1, 0)[kPageBytes - 1]), {1, 2}},
        {"block 0 bad on socket 4",
         {"--bad", "4:0", "program", "verify"},
         4, "powerup", Fail(kOpRead, Bit(4), 0, 1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reports' details are those of the standard path's status polls and compares.
        std::vector<std::string> args = {"--fpga", "standard", "--scheme", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        JobRun run = RunWith(args);
        EXPECT_EQ(run.result.exitStatus, kExitFailed);
        EXPECT_TRUE(run.report["error"].is_null());
        for (const auto& op : run.report["operations"]) {
            if (op["name"] == c.operation) {
                EXPECT_EQ(op["socket_fails"], nlohmann::json::array({c.report})) << op["name"];
            } else {
                EXPECT_TRUE(op["socket_fails"].empty()) << op["name"];
            }
            // One socket left out does not fail the operation for the others.
            if (!op["result"].is_null()) {
                EXPECT_EQ(op["result"], 0) << op["name"];
            }
        }
        bool ranged = c.args[0] == std::string("--blocks");
        u32 first = ranged && c.args[1] == std::string("1-2") ? 1 : 0;
        for (int socket = 1; socket <= 4; ++socket) {
            if (socket == c.failedSocket) continue;
            std::vector<u32> place;
            for (u32 b = first; b < kImageBlocks; ++b) place.push_back(b);
            // Blocks outside the selection stay erased.
            SCOPED_TRACE("healthy socket");
            const auto& pages = run.pages.at(socket);
            for (u32 b : place)
                for (u32 p = 0; p < kPagesPerBlock; ++p)
                    ASSERT_EQ(pages.at(b * kPagesPerBlock + p), ImagePage(image, b, p));
            EXPECT_EQ(pages.size(), place.size() * kPagesPerBlock);
        }
        const auto& failed = run.pages[c.failedSocket];
        size_t expectedPages = c.failedSocketBlocks.size() * kPagesPerBlock;
        if (std::string(c.operation) == "powerup") expectedPages = 1;  // only the factory mark
        EXPECT_EQ(failed.size(), expectedPages) << "pages on the failed socket";
        for (u32 b : c.failedSocketBlocks) EXPECT_EQ(failed.at(b * kPagesPerBlock + 5), ImagePage(image, b, 5));
    }
}

// Bit errors within the setting's limit pass silently.
TEST(JobEndToEnd, BitFlipsWithinTheLimitPass) {
    JobRun run = RunWith({"--bitflips", "2:3", "--set", "Error bits allowed in one page=3", "program", "verify"});
    EXPECT_EQ(run.result.exitStatus, kExitPass) << run.result.message;
    EXPECT_TRUE(run.Operation("verify")["socket_fails"].empty());
}

// The host's stop request is asked once per programmed block: answering yes
// at the second check ends Program with "aborted" after the first block.
TEST(JobEndToEnd, AStopRequestEndsTheOperationWithItsResult) {
    JobRun run = RunWith({"--fpga", "standard", "--stop-after", "2", "program"});
    EXPECT_EQ(run.result.exitStatus, kExitFailed);
    EXPECT_EQ(run.Operation("program")["result"], kAborted);
    EXPECT_TRUE(run.Operation("program")["socket_fails"].empty());
    const std::vector<u8> image = TestImage();
    for (int socket = 1; socket <= 4; ++socket) ExpectImageAt(run, socket, image, {0});
}

// An image page that would write a bad-block mark onto a good block stops the
// job with the engine's error exit while the check is on; with the check off
// the page is written as it is.
TEST(JobEndToEnd, AMarkInTheImageStopsTheJob) {
    std::vector<u8> image = TestImage();
    image[(size_t(1) * kPagesPerBlock + 0) * kPageBytes + kMainBytes] = 0x00;

    JobRun checked = RunWith({"program", "verify"}, image);
    EXPECT_EQ(checked.result.exitStatus, kExitErrorExit);
    ASSERT_FALSE(checked.report["error"].is_null());
    EXPECT_EQ(checked.report["error"]["code"], 553);
    EXPECT_EQ(checked.report["error"]["file"], "..\\stdnand");
    EXPECT_EQ(checked.report["error"]["message"],
              "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\n");
    EXPECT_TRUE(checked.EventPosted("Datafile has invalid bad block mark: blk=1, page=0"));
    // The job ends at the error: no verify, no power-down.
    EXPECT_EQ(checked.report["operations"].back()["name"], "program");
    // Block 0 was written before the page with the mark was reached.
    for (int socket = 1; socket <= 4; ++socket) ExpectImageAt(checked, socket, image, {0});

    JobRun unchecked = RunWith({"--set", "Check BB Marker In DataFile=0", "program", "verify"}, image);
    EXPECT_EQ(unchecked.result.exitStatus, kExitPass) << unchecked.result.message;
    for (int socket = 1; socket <= 4; ++socket) ExpectImageAt(unchecked, socket, image, {0, 1, 2});
}

// ---- bad blocks at the first Program ----

// Neither base scheme asks for marks to be written, so the devices hold only
// the image and the factory marks; asked to, the engine fills the mark pages
// (pages 0 and 1) of the initial bad blocks with zeros on the sockets where
// they are bad, whether at the first Program or during the power-up scan.
TEST(JobEndToEnd, ZeroFillOfInitialBadBlocks) {
    const std::vector<u8> image = TestImage();
    struct Case {
        const char* setting;
    };
    const Case cases[] = {{"Fill bad block with zero=1"}, {"Fill00 to Initial BB=1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        JobRun run = RunWith({"--scheme", "1", "--bad", "2:1", "--bad", "3:5", "--set", c.setting, "program", "verify"});
        EXPECT_EQ(run.result.exitStatus, kExitPass) << run.result.message;
        ExpectImageAt(run, 1, image, {0, 1, 2});
        ExpectImageAt(run, 4, image, {0, 1, 2});
        ExpectImageAt(run, 2, image, {0, 2, 3}, {1});
        ExpectImageAt(run, 3, image, {0, 1, 2}, {5});
        for (auto bad : {std::make_pair(2, 1u), std::make_pair(3, 5u)}) {
            const auto& pages = run.pages.at(bad.first);
            EXPECT_EQ(pages.at(bad.second * kPagesPerBlock + 0), ZeroPage());
            EXPECT_EQ(pages.at(bad.second * kPagesPerBlock + 1), ZeroPage());
            EXPECT_FALSE(pages.count(bad.second * kPagesPerBlock + 2));
        }
    }
    // Without either setting the bad blocks keep just their factory mark page.
    JobRun plain = RunWith({"--scheme", "1", "--bad", "2:1", "program"});
    EXPECT_EQ(plain.result.exitStatus, kExitPass) << plain.result.message;
    EXPECT_FALSE(plain.pages.at(2).count(1 * kPagesPerBlock + 1));
}

// "Fill00 to Initial BB" belongs to program jobs only.
TEST(JobEndToEnd, ZeroFillOutsideAProgramJobIsRefused) {
    JobRun run = RunWith({"--job-type", "2", "--set", "Fill00 to Initial BB=1", "verify"});
    EXPECT_EQ(run.result.exitStatus, kExitErrorExit);
    EXPECT_EQ(run.report["error"]["code"], 553);
    EXPECT_EQ(run.report["error"]["message"], "\"Fill00 to Initial BB\" can only be used in Program Job");
    EXPECT_TRUE(run.report["operations"].empty());
}

// ---- exit status ----

// What a script sees for input the job cannot use and for a scheme the
// module does not know: a usage error before anything runs, or the module's
// own error exit.
TEST(JobEndToEnd, ExitStatusForUnusableInput) {
    std::vector<u8> cut = TestImage(1);
    cut.resize(kPageBytes * 3 + 100);
    JobRun partialPage = RunWith({"program"}, cut);
    EXPECT_EQ(partialPage.result.exitStatus, kExitUsage);
    EXPECT_NE(partialPage.result.message.find("not a whole number of 2112-byte pages"), std::string::npos);
    EXPECT_TRUE(partialPage.report.is_null()) << "nothing written";

    JobRun empty = RunWith({"program"}, {});
    EXPECT_EQ(empty.result.exitStatus, kExitUsage);

    JobRun unknownScheme = RunWith({"--scheme", "9999", "program"});
    EXPECT_EQ(unknownScheme.result.exitStatus, kExitErrorExit);
    EXPECT_EQ(unknownScheme.report["error"]["code"], 553);
    EXPECT_EQ(unknownScheme.report["error"]["message"], "Unsupported Bad block handling type ID=0x270F");
}

// ---- scheme None on factory-bad blocks ----

// With scheme None the erase spares no block, and the device model's erase of
// a factory-bad block passes and clears its mark (the model's documented
// choice). The image then programs and verifies there like anywhere else, and
// the power-down re-read finds the mark gone: it posts the change and fails
// the socket with operation "read", address 0.
TEST(JobEndToEnd, NoneSchemeErasesFactoryBadBlocksAndPowerDownNotices) {
    JobRun run = RunWith({"--scheme", "0", "--bad", "2:1", "erase", "program", "verify"});
    EXPECT_EQ(run.result.exitStatus, kExitFailed);
    for (const char* name : {"powerup", "erase", "program", "verify"})
        EXPECT_TRUE(run.Operation(name)["socket_fails"].empty()) << name;
    EXPECT_EQ(run.Operation("powerdown")["socket_fails"], nlohmann::json::array({Fail(kOpRead, Bit(2), 0, 0)}));
    EXPECT_TRUE(run.EventPosted("Inconsistent Bad Block Info: Block 1 was 0x4, now it's 0x0"));
    const std::vector<u8> image = TestImage();
    for (int socket = 1; socket <= 4; ++socket) ExpectImageAt(run, socket, image, {0, 1, 2});
}

// Without the erase the mark stays: programming only clears bits, so block 1
// page 0 keeps its zero mark byte under the image and fails the verify of
// that socket; the power-down re-read then sees no change on the sockets left.
TEST(JobEndToEnd, NoneSchemeProgramsOverAFactoryMark) {
    JobRun run = RunWith({"--fpga", "standard", "--scheme", "0", "--bad", "2:1", "program", "verify"});
    EXPECT_EQ(run.result.exitStatus, kExitFailed);
    const std::vector<u8> image = TestImage();
    EXPECT_EQ(run.Operation("verify")["socket_fails"],
              nlohmann::json::array({Fail(kOpVerify, Bit(2), 1u << 12 | 0, ImagePage(image, 1, 0)[kPageBytes - 1])}));
    EXPECT_TRUE(run.Operation("powerdown")["socket_fails"].empty());
    std::vector<u8> marked = ImagePage(image, 1, 0);
    marked[kMainBytes] = 0x00;
    EXPECT_EQ(run.pages.at(2).at(1 * kPagesPerBlock), marked);
    for (int socket : {1, 3, 4}) ExpectImageAt(run, socket, image, {0, 1, 2});
}
