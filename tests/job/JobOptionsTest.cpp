// The command line and the settings file of nandjob: what each option sets,
// and the usage errors a script gets for what cannot be used.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "JobOptions.h"
#include "ScopedTempDir.h"
#include "SettingsFile.h"

using namespace nandjob;

namespace {

// For command lines that should be accepted. A refusal is recorded along with the parser's
// message, but the test continues with whatever options were filled in by then.
JobOptions Parse(const std::vector<std::string>& args) {
    JobOptions options;
    ParseOutcome outcome = ParseJobOptions(args, options);
    EXPECT_EQ(outcome.status, ParseStatus::Run) << outcome.message;
    return options;
}

}  // namespace

TEST(JobOptions, NoArgumentsIsTheDefaultProgramJob) {
    JobOptions options = Parse({});
    // The parsed list stays empty when no operation is named; OperationsToRun puts the default
    // sequence in its place. Code that needs the work to be done must therefore ask
    // OperationsToRun and not read the field.
    EXPECT_TRUE(options.operations.empty());
    EXPECT_EQ(options.OperationsToRun(),
              (std::vector<Operation>{Operation::Erase, Operation::Blank, Operation::Program, Operation::Verify}));
    // The scheme is kept in the settings map like other settings, and it has an entry even when
    // nothing was given, since at() would throw otherwise.
    EXPECT_EQ(options.settings.at(kSchemeSetting), 1u);
    EXPECT_EQ(options.sockets, (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(options.jobType, 1);
    EXPECT_EQ(options.fpga, FpgaKind::Fast);
    EXPECT_FALSE(options.hasBlockRange);
    // Zero stands for no limit given. It cannot be confused with a user's value, because
    // --stop-after 0 is refused as a usage error.
    EXPECT_EQ(options.stopAfter, 0u);
}

TEST(JobOptions, EveryOptionReachesItsField) {
    // The values differ from the defaults for nearly all options, so a field that was never
    // written shows up. Name=a=b checks that the split is at the first equals sign, 0x3 that
    // hexadecimal is read, and the two --bad lists that blocks are filed under their own socket.
    JobOptions options = Parse({"--scheme", "0", "--set", "Error bits allowed in one page=0x3", "--set",
                                "Verify Level=50", "--set-string", "Name=a=b", "--option", "8=1", "--job-string",
                                "19=text", "--job-type", "2", "--sockets", "1,3", "--bad", "1:5,7", "--bad", "3:0", "--mark-bytes", "0,5",
                                "--fail-program", "1:2", "--fail-erase", "3:9", "--bitflips", "3:4", "--stuck-busy",
                                "1", "--wrong-id", "3", "--stop-after", "7", "--fpga", "fast", "--blocks", "2-5",
                                "--devices", "dev", "--out", "out", "--verify-read-count", "read", "verify", "id"});
    // The operations are kept in the order they were typed, which here is not the order of the
    // default job.
    EXPECT_EQ(options.operations, (std::vector<Operation>{Operation::Read, Operation::Verify, Operation::Id}));
    EXPECT_EQ(options.settings.at(kSchemeSetting), 0u);
    EXPECT_EQ(options.settings.at("Error bits allowed in one page"), 3u);
    EXPECT_EQ(options.settings.at("Verify Level"), 50u);
    EXPECT_EQ(options.stringSettings.at("Name"), "a=b");
    EXPECT_EQ(options.options.at(8), 1);
    EXPECT_EQ(options.jobStrings.at(19), "text");
    EXPECT_EQ(options.jobType, 2);
    EXPECT_EQ(options.sockets, (std::set<int>{1, 3}));
    EXPECT_EQ(options.badBlocks.at(1), (std::vector<u32>{5, 7}));
    EXPECT_EQ(options.badBlocks.at(3), (std::vector<u32>{0}));
    EXPECT_EQ(options.markBytes, (std::vector<u32>{0, 5}));
    // The size is asserted before the element is read, since indexing an empty vector is undefined
    // behaviour.
    ASSERT_EQ(options.failProgram.size(), 1u);
    EXPECT_EQ(options.failProgram[0].socket, 1);
    EXPECT_EQ(options.failProgram[0].block, 2u);
    ASSERT_EQ(options.failErase.size(), 1u);
    EXPECT_EQ(options.failErase[0].block, 9u);
    EXPECT_EQ(options.bitflips.at(3), 4u);
    EXPECT_EQ(options.stuckBusy, (std::set<int>{1}));
    EXPECT_EQ(options.wrongId, (std::set<int>{3}));
    EXPECT_EQ(options.stopAfter, 7u);
    EXPECT_EQ(options.fpga, FpgaKind::Fast);
    EXPECT_TRUE(options.hasBlockRange);
    EXPECT_EQ(options.firstBlock, 2u);
    EXPECT_EQ(options.lastBlock, 5u);
    EXPECT_EQ(options.devicesDir, "dev");
    EXPECT_EQ(options.outDir, "out");
    EXPECT_TRUE(options.verifyReadCount);
}

TEST(JobOptions, UsageErrorsNameTheProblem) {
    struct Case {
        std::vector<std::string> args;
        const char* expectInMessage;
    };
    // Many values lie just past a limit: 4294967296 is one more than 32 bits hold, block 1024
    // follows the last block 1023, spare byte 64 follows 63, and 2049 flips exceed 2048. In 0,,5
    // the gap between the commas counts as an empty item and is refused, not skipped.
    const Case cases[] = {
        {{"format"}, "unknown operation \"format\""},
        {{"--no-such-option"}, "no-such-option"},
        {{"--scheme", "one"}, "--scheme"},
        {{"--scheme", "-1"}, "--scheme"},
        {{"--set", "Verify Level"}, "expected NAME=VALUE"},
        {{"--set", "Verify Level=0x1G"}, "not a number"},
        {{"--set", "Verify Level=4294967296"}, "out of range"},
        {{"--sockets", "0,1"}, "socket \"0\""},
        {{"--sockets", "5"}, "socket \"5\""},
        {{"--sockets", ""}, "at least one"},
        {{"--bitflips", "1:2049"}, "at most 2048"},
        {{"--bad", "2"}, "SOCKET:VALUE"},
        {{"--bad", "2:1024"}, "beyond the device"},
        {{"--mark-bytes", "0,64"}, "spare bytes are 0 to 63"},
        {{"--mark-bytes", "0,,5"}, "--mark-bytes: \"\" is not a number"},
        {{"--fail-program", "9:1"}, "socket \"9\""},
        {{"--stop-after", "0"}, "--stop-after"},
        {{"--fpga", "turbo"}, "not standard, fast or stream"},
        {{"--blocks", "5"}, "expected A-B"},
        {{"--blocks", "6-5"}, "ends before it starts"},
        {{"--settings", "/nonexistent/settings.txt"}, "cannot read settings file"},
    };
    for (const Case& c : cases) {
        // Names the failing case in the output. Some cases have a single argument, so the second
        // one is read only after the size check.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        // New options for each case keep values left by a refused command line out of the next
        // one.
        JobOptions options;
        ParseOutcome outcome = ParseJobOptions(c.args, options);
        EXPECT_EQ(outcome.status, ParseStatus::UsageError);
        EXPECT_NE(outcome.message.find(c.expectInMessage), std::string::npos) << outcome.message;
    }
}

TEST(JobOptions, HelpIsNotAnError) {
    JobOptions options;
    ParseOutcome outcome = ParseJobOptions(std::vector<std::string>{"--help"}, options);
    // Help has a status of its own, so a caller can tell a request for the text from a mistake,
    // although both deliver their text in message.
    EXPECT_EQ(outcome.status, ParseStatus::Help);
    EXPECT_NE(outcome.message.find("--fail-program"), std::string::npos);
}

TEST(SettingsFile, NumbersTextsAndComments) {
    SettingsFileContent content;
    std::string error;
    // Spaces around names and values and the carriage return before a line end are dropped. A
    // colon belongs to the name, as in BB: max allowed. A # starts a comment after a number, but
    // inside quotes it is part of the text, so boot # area stays whole.
    ASSERT_TRUE(ParseSettingsText("# job settings\n"
                                  "Bad block handling type = 0x1\r\n"
                                  "\n"
                                  "  BB: max allowed=24   # the most bad blocks a socket may have\n"
                                  "Partition name=\"boot # area\"\n",
                                  "s.txt", content, error))
        << error;
    EXPECT_EQ(content.numbers.at("Bad block handling type"), 1u);
    EXPECT_EQ(content.numbers.at("BB: max allowed"), 24u);
    EXPECT_EQ(content.strings.at("Partition name"), "boot # area");
    // Two numbers from five lines: the comment line and the blank line add nothing, and the quoted
    // value goes to strings alone.
    EXPECT_EQ(content.numbers.size(), 2u);
}

TEST(SettingsFile, ErrorsNameFileAndLine) {
    struct Case {
        const char* text;
        const char* expect;
    };
    // Lines are counted from 1, and a good first line does not hide an error in the second. Text
    // must be quoted, so B=ten is taken as a bad number and not as a string.
    const Case cases[] = {
        {"A=1\nno equals sign\n", "s.txt:2: expected NAME=VALUE"},
        {"=5\n", "s.txt:1: empty setting name"},
        {"A=1\nB=ten\n", "s.txt:2: value of \"B\" is not a number"},
        {"A=-3\n", "s.txt:1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SettingsFileContent content;
        std::string error;
        EXPECT_FALSE(ParseSettingsText(c.text, "s.txt", content, error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
}

// A setting given in a file gives way to --set, and "Bad block handling type"
// to --scheme, whatever their order on the command line.
TEST(SettingsFile, CommandLineOverridesTheFile) {
    std::string path = testsupport::TestTempDir().File("nandjob-settings.txt");
    {
        // The inner block closes the stream, which flushes the text to disk before the parser
        // opens the file.
        std::ofstream file(path);
        file << "Bad block handling type=0\nVerify Level=25\nError bits allowed in one page=2\n";
    }
    // Without --scheme the file's 0 replaces the default scheme 1, so a default must not be
    // treated as if the user had typed it.
    JobOptions fileOnly = Parse({"--settings", path});
    EXPECT_EQ(fileOnly.settings.at(kSchemeSetting), 0u);
    EXPECT_EQ(fileOnly.settings.at("Verify Level"), 25u);

    // The file comes last here on purpose: a parser that simply let the latest value win would end
    // with scheme 0 and level 25.
    JobOptions both = Parse({"--scheme", "1", "--set", "Verify Level=50", "--settings", path});
    EXPECT_EQ(both.settings.at(kSchemeSetting), 1u);
    EXPECT_EQ(both.settings.at("Verify Level"), 50u);
    // The override works name by name; a setting that only the file gives is kept.
    EXPECT_EQ(both.settings.at("Error bits allowed in one page"), 2u);
    std::remove(path.c_str());
}
