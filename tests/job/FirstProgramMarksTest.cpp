// Whole jobs through nandjob's code path with a scheme that asks for blocks
// to be marked bad, checked from the device dumps the job writes; and the
// host operation the module sees while it programs and verifies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "DeviceGeometry.h"
#include "JobImages.h"
#include "JobOptions.h"
#include "JobRunner.h"
#include "MarkingScheme.h"
#include "PageDump.h"
#include "ScopedTempDir.h"

using namespace nandjob;
using jobtest::MarkingScheme;

namespace {

constexpr u32 kImageBlocks = 3;
constexpr u32 kOpRead = 6;
constexpr int kAborted = 1;

// Every byte depends on its page and column; the mark byte of the spare
// area stays erased so the image itself marks no block.
std::vector<u8> TestImage() {
    std::vector<u8> image(size_t(kImageBlocks) * kBlockBytes);
    for (size_t page = 0; page < size_t(kImageBlocks) * kPagesPerBlock; ++page) {
        u8* at = &image[page * kPageBytes];
        for (u32 i = 0; i < kPageBytes; ++i) at[i] = u8(page * 31 + i * 7 + (i >> 9) + 1);
        at[kMainBytes] = 0xFF;
    }
    return image;
}

using DevicePages = std::map<u32, std::vector<u8>>;

struct MarkingJob {
    JobResult result;
    nlohmann::json report;
    std::map<int, DevicePages> pages;  // host socket -> device page -> bytes
    std::vector<std::string> events;

    const nlohmann::json& Operation(const std::string& name) const {
        for (const auto& op : report["operations"])
            if (op["name"] == name) return op;
        static const nlohmann::json none;
        ADD_FAILURE() << "no operation " << name;
        return none;
    }
    std::vector<std::string> EventsWith(const std::string& text) const {
        std::vector<std::string> found;
        for (const std::string& line : events)
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }
};

// Runs a job with the marking scheme selected, the scheme registered through
// the module's start-up hook as a caller that runs jobs itself would do.
MarkingJob RunMarkingJob(std::vector<std::string> args) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    static int runs = 0;
    testsupport::ScopedTempDir folder(std::string("marks-") + test->name() + "-" + std::to_string(++runs));
    const std::string dir = folder / "out";
    args.insert(args.begin(), {"--scheme", std::to_string(MarkingScheme::kId), "--out", dir, "--quiet"});
    JobOptions options;
    ParseOutcome parsed = ParseJobOptions(args, options);
    EXPECT_EQ(parsed.status, ParseStatus::Run) << parsed.message;
    options.hasImageData = true;
    options.imageData = TestImage();
    options.afterStaticInit = [] { MarkingScheme::Register(); };

    MarkingJob job;
    std::ostringstream terminal;
    job.result = RunJob(options, terminal);
    std::ifstream report(dir + "/report.json");
    if (report) job.report = nlohmann::json::parse(report);
    for (int socket = 1; socket <= 4; ++socket) {
        job.pages[socket];  // an all-erased device dumps no page
        std::vector<DumpedPage> dump;
        std::string error;
        EXPECT_TRUE(ReadPageDump(dir + "/socket-" + std::to_string(socket) + ".pages", dump, error)) << error;
        for (DumpedPage& page : dump) job.pages[socket][page.page] = std::move(page.bytes);
    }
    std::ifstream events(dir + "/events.log");
    for (std::string line; std::getline(events, line);) job.events.push_back(line);
    return job;
}

// The device holds exactly these pages (every other page erased).
void ExpectDevice(const MarkingJob& job, int socket, const DevicePages& expected) {
    SCOPED_TRACE("host socket " + std::to_string(socket));
    const DevicePages& actual = job.pages.at(socket);
    std::vector<u32> actualPages, expectedPages;
    for (const auto& page : actual) actualPages.push_back(page.first);
    for (const auto& page : expected) expectedPages.push_back(page.first);
    ASSERT_EQ(actualPages, expectedPages) << "pages that are not erased";
    for (const auto& page : expected)
        EXPECT_TRUE(actual.at(page.first) == page.second)
            << "block " << page.first / kPagesPerBlock << " page " << page.first % kPagesPerBlock;
}

// The blocks every case names, per host socket, and the one factory-bad
// block: host socket 2's block 5, which the scheme names for it as well.
const std::map<int, std::set<u32>> kNamed = {{1, {2}}, {2, {3, 5}}, {3, {2, 6}}, {4, {1}}};
constexpr int kFactorySocket = 2;
constexpr u32 kFactoryBlock = 5;

// Two mark pages: erased but for the mark byte (spare byte 0) and one main
// byte, so a page written from anything but the scheme's page shows.
constexpr int kMarkPages = 2;
const std::vector<std::pair<u32, u8>> kMarkBytes = {{kMainBytes, 0x00}, {17, 0x4D}};

void PlanMarks(MARK_REQUEST_E request) {
    MarkingScheme::Reset();
    jobtest::MarkingPlan& plan = MarkingScheme::Plan();
    plan.request = request;
    for (const auto& named : kNamed) plan.blocks[4 - named.first].assign(named.second.begin(), named.second.end());
    plan.markPages = kMarkPages;
    plan.markBytes = kMarkBytes;
}

std::vector<u8> MarkPage() {
    std::vector<u8> page(kPageBytes, 0xFF);
    for (const auto& byte : kMarkBytes) page[byte.first] = byte.second;
    return page;
}

std::vector<u8> FactoryMarkPage() {
    std::vector<u8> page(kPageBytes, 0xFF);
    page[kMainBytes] = 0x00;
    return page;
}

}  // namespace

// A scheme's named blocks join the bad blocks at power-up, so the image goes
// around them on each socket. When the scheme asks for the marks to be
// written, the first Program writes the scheme's mark page onto the block's
// first pages on that socket only, before any image page (a stop request at
// Program's first block check leaves just the marks), and leaves a block
// whose factory mark was found alone. Asked for the table only, it writes
// nothing. After a job that runs to its end, the power-down re-read finds
// nothing changed.
TEST(FirstProgramMarks, NamedBlocksGetTheirMarksOnTheirSocketsOnly) {
    const std::vector<u8> image = TestImage();
    struct Case {
        const char* what;
        MARK_REQUEST_E request;
        std::vector<std::string> args;
        bool marksWritten;
        bool imageWritten;
    };
    const Case cases[] = {
        {"marks written", MARK_REQUEST_WRITE, {"program", "verify"}, true, true},
        {"stopped at the first block", MARK_REQUEST_WRITE, {"--stop-after", "1", "program"}, true, false},
        {"table only", MARK_REQUEST_TABLE_ONLY, {"program", "verify"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlanMarks(c.request);
        std::vector<std::string> args = {"--bad", "2:5"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        MarkingJob job = RunMarkingJob(args);
        ASSERT_FALSE(job.report.is_null()) << job.result.message;
        EXPECT_TRUE(job.report["error"].is_null());
        EXPECT_EQ(job.report["partial_program_violations"], 0);
        for (const auto& op : job.report["operations"]) EXPECT_TRUE(op["socket_fails"].empty()) << op["name"];
        EXPECT_TRUE(job.EventsWith("Inconsistent Bad Block Info").empty());
        if (c.imageWritten) {
            EXPECT_EQ(job.result.exitStatus, kExitPass) << job.result.message;
        } else {
            EXPECT_EQ(job.Operation("program")["result"], kAborted);
        }

        for (const auto& named : kNamed) {
            const int socket = named.first;
            DevicePages expected;
            std::set<u32> bad = named.second;
            if (socket == kFactorySocket) {
                expected[kFactoryBlock * kPagesPerBlock] = FactoryMarkPage();
                bad.insert(kFactoryBlock);
            }
            for (u32 block : named.second) {
                const bool factoryBad = socket == kFactorySocket && block == kFactoryBlock;
                if (!c.marksWritten || factoryBad) continue;
                for (int p = 0; p < kMarkPages; ++p) expected[block * kPagesPerBlock + u32(p)] = MarkPage();
            }
            for (u32 b = 0; c.imageWritten && b < kImageBlocks; ++b)
                for (u32 p = 0; p < kPagesPerBlock; ++p)
                    expected[SkipPlace(b, bad) * kPagesPerBlock + p] = ImagePage(image, b, p);
            ExpectDevice(job, socket, expected);
            // The summary's bad blocks are those whose marks are on the device.
            std::vector<u32> marked;
            for (u32 block : bad)
                if (c.marksWritten || (socket == kFactorySocket && block == kFactoryBlock)) marked.push_back(block);
            EXPECT_EQ(job.result.sockets[socket - 1].badBlocks, marked);
        }
    }
}

// The power-down re-read compares the marks with those known at power-up,
// named blocks included. A job that never programs leaves the requested
// marks unwritten, and the re-read fails each socket concerned, except after
// a read, or when the scheme asked for the table only.
TEST(FirstProgramMarks, PowerDownRecheckOfMarksNeverWritten) {
    struct Case {
        const char* what;
        MARK_REQUEST_E request;
        const char* operation;
        std::vector<std::string> changes;
    };
    // Socket bits: host socket 1 is 0x8, 2 is 0x4, 3 is 0x2, 4 is 0x1; block
    // 2 is named for host sockets 1 and 3, block 5 on socket 2 keeps its
    // factory mark.
    const Case cases[] = {
        {"blank check only",
         MARK_REQUEST_WRITE,
         "blank",
         {"Block 1 was 0x1, now it's 0x0", "Block 2 was 0xA, now it's 0x0", "Block 3 was 0x4, now it's 0x0",
          "Block 6 was 0x2, now it's 0x0"}},
        {"read only", MARK_REQUEST_WRITE, "read", {}},
        {"table only", MARK_REQUEST_TABLE_ONLY, "blank", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlanMarks(c.request);
        MarkingJob job = RunMarkingJob({"--bad", "2:5", c.operation});
        ASSERT_FALSE(job.report.is_null()) << job.result.message;
        EXPECT_EQ(job.Operation(c.operation)["result"], 0);
        std::vector<std::string> posted = job.EventsWith("Inconsistent Bad Block Info: ");
        for (std::string& line : posted) line = line.substr(line.find(": ") + 2);
        EXPECT_EQ(posted, c.changes);
        const nlohmann::json& fails = job.Operation("powerdown")["socket_fails"];
        if (c.changes.empty()) {
            EXPECT_TRUE(fails.empty());
            EXPECT_EQ(job.result.exitStatus, kExitPass) << job.result.message;
        } else {
            nlohmann::json all = {{"operation", kOpRead}, {"mask", 0xF}, {"address", 0}, {"detail", 0}};
            EXPECT_EQ(fails, nlohmann::json::array({all}));
            EXPECT_EQ(job.result.exitStatus, kExitFailed);
        }
        // Nothing was written but the factory mark.
        for (int socket = 1; socket <= 4; ++socket)
            EXPECT_EQ(job.pages.at(socket).size(), socket == kFactorySocket ? 1u : 0u) << socket;
    }
}

// The host's current operation, as the scheme reads it through the host
// interface on each page request: 3 for a program, 10 for a program that a
// verify follows in the job, 5 for a verify, 13 for a verify over the
// scheme's read block count, which then covers only that many blocks.
TEST(FirstProgramMarks, CurrentOperationSeenByTheScheme) {
    struct Run {
        u32 operation;
        std::set<u32> blocks;
        bool operator==(const Run& o) const { return operation == o.operation && blocks == o.blocks; }
    };
    const std::set<u32> all = {0, 1, 2}, readCount = {0, 1};
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<Run> runs;
    };
    const Case cases[] = {
        {"program alone", {"program"}, {{3, all}}},
        {"program then verify", {"program", "verify"}, {{10, all}, {5, all}}},
        {"verify over the read count", {"--verify-read-count", "program", "verify"}, {{10, all}, {13, readCount}}},
        {"a program after the verify", {"program", "verify", "program"}, {{10, all}, {5, all}, {3, all}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarkingScheme::Reset();
        MarkingScheme::Plan().readBlocks = u32(readCount.size());
        MarkingJob job = RunMarkingJob(c.args);
        EXPECT_EQ(job.result.exitStatus, kExitPass) << job.result.message;
        // Consecutive requests under one operation form one run.
        std::vector<Run> runs;
        for (const jobtest::PageCall& call : MarkingScheme::PageCalls()) {
            if (runs.empty() || runs.back().operation != call.operation) runs.push_back({call.operation, {}});
            runs.back().blocks.insert(call.block);
        }
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].operation, c.runs[i].operation) << "run " << i;
            EXPECT_EQ(runs[i].blocks, c.runs[i].blocks) << "run " << i;
        }
    }
}
