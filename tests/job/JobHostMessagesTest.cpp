// What nandjob says: a module error exit shows the event-log lines that name
// its cause, no input is accepted in silence, a selection that leaves the
// image nothing to program is said, and long names and values are cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "DefaultImage.h"
#include "DeviceGeometry.h"
#include "JobHostCase.h"
#include "JobResult.h"

using namespace nandjob;
namespace fs = std::filesystem;

namespace {

// Building the string from two iterators carries every byte over, zero bytes too, where a
// constructor that takes a character pointer would stop at the first zero.
std::string ImageBytes(const std::vector<u8>& image) { return std::string(image.begin(), image.end()); }

// Called from the check callbacks after a run. A missing report is recorded as a failure without
// stopping the caller, which then gets a null JSON value; text that is not valid JSON makes the
// parse throw, and that fails the test as well.
nlohmann::json Report(const std::string& dir) {
    std::ifstream file(dir + "/out/report.json");
    EXPECT_TRUE(file.good()) << "no report.json";
    return file ? nlohmann::json::parse(file) : nlohmann::json();
}

// Line ends are dropped, so an entry can be compared directly with an element of last_events. A
// file that cannot be opened gives an empty list, and the search in ExpectLastEventsFromTheLog
// then finds nothing and fails.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// The report's last_events are consecutive lines of events.log.
void ExpectLastEventsFromTheLog(const std::string& dir, const nlohmann::json& error) {
    // The conversion on the next line would throw on anything but an array. ASSERT leaves this
    // helper alone, so the calling test goes on with its later checks.
    ASSERT_TRUE(error["last_events"].is_array()) << error.dump();
    const std::vector<std::string> shown = error["last_events"].get<std::vector<std::string>>();
    // An empty list must be ruled out first: std::search finds an empty sequence at the start of a
    // log that has lines, so the check at the end would pass without having compared anything.
    ASSERT_FALSE(shown.empty());
    EXPECT_LE(shown.size(), kEventsBeforeErrorExit);
    const std::vector<std::string> log = Lines(dir + "/out/events.log");
    // std::search wants the shown lines next to each other and in the same order. With a log of a,
    // b, c, d the list b, c is found, while b, d or c, b is not.
    EXPECT_NE(std::search(log.begin(), log.end(), shown.begin(), shown.end()), log.end()) << error.dump();
}

}  // namespace

// The engine's error message for a marked image page is a trace of its
// variables; the line that names the cause came just before it in the
// event log, and the report and the summary show it. The module's own
// message stays as it was.
TEST(JobHostMessages, AnErrorExitExplainsItself) {
    std::vector<u8> marked = DefaultImage(1);
    // A page is stored as its main area followed by its spare bytes, so index kMainBytes is the
    // first spare byte of page 0 in block 0. That is why the expected event names blk=0, page=0
    // and the expected trace has an offset of 0.
    marked[kMainBytes] = 0x00;
    // DIR in the arguments and the dir passed to the callbacks are the same directory. The first
    // case fails on the image's contents, the second needs no image because it stops in
    // Initialize: scheme 999 is 0x3E7 in the message. The lambda that writes the image holds a
    // reference to marked, which is still alive because the cases run inside this call.
    RunJobHostCases("error-exit", {
        {"bad-block mark in the image", {"--image", "DIR/image.bin", "--sockets", "1", "--out", "DIR/out", "program"},
         kExitErrorExit,
         "  the event log's last lines before it:\n"
         "    Skt2 bad blocks= <disabled> \n"
         "    Skt1 bad blocks= < 0>\n"
         "    Datafile has invalid bad block mark: blk=0, page=0\n",
         [&](const std::string& dir) { WriteTestFile(dir + "/image.bin", ImageBytes(marked)); },
         {"DIR/image.bin"},
         [](const std::string& dir, const CommandRun&) {
             const nlohmann::json error = Report(dir)["error"];
             // The whole message is compared, including the newline at its end. The event lines
             // carry no such newline, so the two must not be compared in the same way.
             EXPECT_EQ(error["message"], "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, "
                                         "m_BadBlkmarkOffset = 0\n");
             ExpectLastEventsFromTheLog(dir, error);
             // The helper has shown that these lines come from the log, but it would accept any
             // stretch of it. This second look makes sure that the stretch includes the line with
             // the cause.
             const auto shown = error["last_events"].get<std::vector<std::string>>();
             EXPECT_NE(std::find(shown.begin(), shown.end(), "Datafile has invalid bad block mark: blk=0, page=0"),
                       shown.end());
         }},
        {"error exit in Initialize", {"--scheme", "999", "--sockets", "1", "--out", "DIR/out"}, kExitErrorExit,
         "Unsupported Bad block handling type ID=0x3E7\n  the event log's last lines before it:\n", nullptr, {},
         [](const std::string& dir, const CommandRun&) { ExpectLastEventsFromTheLog(dir, Report(dir)["error"]); }},
    });
}

namespace {

// A short job: the id check on socket 1.
std::vector<std::string> IdJob(std::vector<std::string> more) {
    // Only socket 1 is filled, and the cases about an empty socket rely on that: sockets 2, 3 and
    // 4 are valid numbers that hold no device here. The extra arguments go before the operation,
    // so {"--bad", "1:3"} gives --sockets 1 --quiet --bad 1:3 id.
    std::vector<std::string> args = {"--sockets", "1", "--quiet"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("id");
    return args;
}

// Makes the setup step of a case: a function that, given the case's directory, writes each pair as
// file name and contents.
auto Files(std::vector<std::pair<std::string, std::string>> files) {
    // The list is captured by value because the function runs after Files has returned, when the
    // parameter no longer exists.
    return [=](const std::string& dir) {
        for (const auto& file : files) WriteTestFile(dir + "/" + file.first, file.second);
    };
}

}  // namespace

// A value the job cannot use, or one that says the same thing twice, is a
// usage error; a value given twice where a script may mean the last one
// runs the job with a warning.
TEST(JobHostMessages, NothingIsAcceptedInSilence) {
    RunJobHostCases("silence", {
        {"a name twice in a settings file", IdJob({"--settings", "DIR/s.txt"}), kExitUsage,
         "nandjob: DIR/s.txt:3: setting \"Verify Level\" is given twice (first on line 1)",
         Files({{"s.txt", "Verify Level=50\nBB: max allowed=20\nVerify Level=60\n"}}), {"DIR/s.txt"}},
        {"a name in two settings files", IdJob({"--settings", "DIR/a.txt", "--settings", "DIR/b.txt"}), kExitPass,
         "nandjob: warning: setting \"BB: max allowed\" of DIR/b.txt replaces its value in DIR/a.txt\n",
         Files({{"a.txt", "BB: max allowed=20\n"}, {"b.txt", "BB: max allowed=24\n"}}), {"DIR/a.txt", "DIR/b.txt"}},
        {"a name twice on the command line",
         IdJob({"--set", "BB: max allowed=20", "--set-string", "BB: max allowed=24"}), kExitPass,
         "nandjob: warning: --set-string: setting \"BB: max allowed\" is given twice on the command line; its last "
         "value is used\n"},
        {"--scheme beside the same setting", IdJob({"--set", "Bad block handling type=0", "--scheme", "1"}), kExitPass,
         "nandjob: warning: --scheme: setting \"Bad block handling type\" is given twice"},
        {"a socket twice", {"--sockets", "1,1,2", "--quiet", "id"}, kExitUsage,
         "nandjob: --sockets: socket 1 is given twice"},
        {"--bad for an empty socket", IdJob({"--bad", "2:3"}), kExitUsage,
         "nandjob: --bad: socket 2 holds no device (--sockets 1)"},
        {"--bad without blocks", IdJob({"--bad", "1:"}), kExitUsage, "nandjob: --bad: no block given for socket 1"},
        {"a bad block twice in one list", IdJob({"--bad", "1:3,3"}), kExitUsage,
         "nandjob: --bad: block 3 of socket 1 is given twice"},
        {"a bad block twice in two lists", IdJob({"--bad", "1:3", "--bad", "1:5,3"}), kExitUsage,
         "nandjob: --bad: block 3 of socket 1 is given twice"},
        {"two lists of bad blocks for one socket add up", IdJob({"--bad", "1:3", "--bad", "1:5"}), kExitPass, ""},
        {"a failing block twice", IdJob({"--fail-program", "1:5", "--fail-program", "1:5"}), kExitUsage,
         "nandjob: --fail-program: block 5 of socket 1 is given twice"},
        {"an erase failure on an empty socket", IdJob({"--fail-erase", "3:1"}), kExitUsage,
         "nandjob: --fail-erase: socket 3 holds no device (--sockets 1)"},
        {"bit flips twice for one socket", IdJob({"--bitflips", "1:2", "--bitflips", "1:3"}), kExitUsage,
         "nandjob: --bitflips: socket 1 is given twice"},
        {"a busy socket twice", IdJob({"--stuck-busy", "1", "--stuck-busy", "1"}), kExitUsage,
         "nandjob: --stuck-busy: socket 1 is given twice"},
        {"a wrong ID on an empty socket", IdJob({"--wrong-id", "4"}), kExitUsage,
         "nandjob: --wrong-id: socket 4 holds no device (--sockets 1)"},
        {"an option value beyond an int", IdJob({"--option", "8=4294967295"}), kExitUsage,
         "nandjob: --option 8: 4294967295 is beyond the host's int (0 to 2147483647)"},
        {"an option number beyond an int", IdJob({"--option", "0x80000000=1"}), kExitUsage,
         "nandjob: --option: 0x80000000 is beyond the host's int"},
        {"a job-string number beyond an int", IdJob({"--job-string", "2147483648=x"}), kExitUsage,
         "nandjob: --job-string: 2147483648 is beyond the host's int"},
        {"a job type beyond an int", IdJob({"--job-type", "0xFFFFFFFF"}), kExitUsage,
         "nandjob: --job-type: 0xFFFFFFFF is beyond the host's int"},
        {"the largest int is an option value", IdJob({"--option", "9=2147483647"}), kExitPass, ""},
        {"an option twice", IdJob({"--option", "8=1", "--option", "8=0"}), kExitPass,
         "nandjob: warning: --option 8 is given twice; its last value is used\n"},
        {"a job string twice", IdJob({"--job-string", "19=a", "--job-string", "19=b"}), kExitPass,
         "nandjob: warning: --job-string 19 is given twice; its last value is used\n"},
    });
}

// A selection past the image's end leaves program and verify nothing to do:
// they pass, and the summary says why.
TEST(JobHostMessages, ASelectionWithoutImageBlocksIsSaid) {
    // This is the part that the program and the verify wording have in common, so the last case
    // can look for its absence whichever ending would have been printed.
    const std::string said = "holds no block of the image";
    // Two blocks make the image end at block 1, and the ranges below are chosen around that edge.
    // The same setup function serves all three cases.
    auto image = Files({{"image.bin", ImageBytes(DefaultImage(2))}});
    const std::vector<std::string> job = {"--image", "DIR/image.bin", "--sockets", "1", "--out", "DIR/out"};
    // Each call starts from a fresh copy of job, so the arguments of one case do not pile up in
    // the next.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = job;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // Block 2 is the first one past the image, so 2-9 selects none of it, while 1-9 still holds
    // block 1 and must stay without the message. The second case runs verify alone, and its text
    // accordingly leaves out the word program.
    RunJobHostCases("selection", {
        {"selection past the image", with({"--blocks", "2-9", "erase", "program", "verify"}), kExitPass,
         "  the block selection 2-9 holds no block of the image (blocks 0-1): nothing to program or verify\n", image,
         {"DIR/image.bin"},
         [](const std::string& dir, const CommandRun&) {
             // Nothing was programmed indeed: the device is erased.
             EXPECT_EQ(fs::file_size(dir + "/out/socket-1.pages"), 0u);
         }},
        {"verify alone", with({"--blocks", "1000-1023", "verify"}), kExitPass,
         "  the block selection 1000-1023 holds no block of the image (blocks 0-1): nothing to verify\n", image,
         {"DIR/image.bin"}},
        {"a selection that holds the image's last block", with({"--blocks", "1-9", "erase", "program", "verify"}),
         kExitPass, "", image, {"DIR/image.bin"},
         [&](const std::string&, const CommandRun& run) { EXPECT_EQ(run.out.find(said), std::string::npos); }},
    });
}

// A name or value too long for a message line shows its first 200
// characters and its length, never the whole of it.
TEST(JobHostMessages, LongNamesAndValuesAreCut) {
    // With 5000 characters each, these are far beyond the cut at 200, so a message that printed
    // one whole would also break the size limit in shortMessage.
    const std::string a(5000, 'A'), ones(5000, '1'), x(5000, 'x'), z(5000, 'z');
    const std::string a200 = a.substr(0, 200), ones200 = ones.substr(0, 200);
    // Finding the cut text does not prove that the full text is not printed elsewhere in the
    // output. The limit does: 200 characters and the words around them fit below 1000, a full 5000
    // cannot.
    auto shortMessage = [](const std::string&, const CommandRun& run) {
        // The failure text is cut too, so a broken run does not flood the test log with the long
        // value.
        EXPECT_LT(run.err.size(), 1000u) << run.err.substr(0, 2000);
    };
    // The length counts the quoted text alone: a setting name is 5000 without its =1, but an
    // unknown option includes its two dashes, giving 198 letters after them and 5002 in total. The
    // image path is matched from the word characters onward because its length depends on the
    // directory the test runs in.
    RunJobHostCases("long", {
        {"setting name", IdJob({"--set", a + "=1"}), kExitUsage,
         "nandjob: unknown setting \"" + a200 + "... (5000 characters)\"", nullptr, {}, shortMessage},
        {"setting name in a settings file", IdJob({"--settings", "DIR/s.txt"}), kExitUsage,
         "nandjob: unknown setting \"" + a200 + "... (5000 characters)\"", Files({{"s.txt", a + "=1\n"}}),
         {"DIR/s.txt"}, shortMessage},
        {"setting value", IdJob({"--set", "Verify Level=" + ones}), kExitUsage,
         "nandjob: --set Verify Level: \"" + ones200 + "... (5000 characters)\" is out of range", nullptr, {},
         shortMessage},
        {"socket", {"--sockets", ones, "--quiet", "id"}, kExitUsage,
         "nandjob: --sockets: socket \"" + ones200 + "... (5000 characters)\" is not a host socket", nullptr, {},
         shortMessage},
        {"operation", IdJob({x}), kExitUsage,
         "nandjob: unknown operation \"" + x.substr(0, 200) + "... (5000 characters)\"", nullptr, {}, shortMessage},
        {"unknown option", IdJob({"--" + x}), kExitUsage, "--" + x.substr(0, 198) + "... (5002 characters)", nullptr,
         {}, shortMessage},
        {"image path", IdJob({"--image", "DIR/" + z}), kExitUsage, "characters): File name too long", nullptr, {},
         shortMessage},
    });
}
