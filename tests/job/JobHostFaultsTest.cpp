// The nandjob command under bad input and faults, run exactly as a script
// runs it: each row gives the command, the exit status, what stderr or the
// terminal must say, and the row checks that no output claims success.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "BuildIdentity.h"
#include "CommandLine.h"
#include "DefaultImage.h"
#include "DeviceGeometry.h"
#include "JobResult.h"
#include "ScopedTempDir.h"

using namespace nandjob;
namespace fs = std::filesystem;

namespace {

struct Command {
    int status;
    std::string out, err;
};

Command RunCommand(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int status = RunCommandLine(args, out, err);
    return {status, out.str(), err.str()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

// A report that exists says the job did not pass.
void ExpectNoClaimOfSuccess(const std::string& outDir) {
    std::ifstream file(outDir + "/report.json");
    if (!file) return;
    nlohmann::json report = nlohmann::json::parse(file);
    bool failed = !report["error"].is_null();
    for (const auto& op : report["operations"])
        failed = failed || !op["socket_fails"].empty() || (op["result"].is_number() && op["result"] != 0);
    EXPECT_TRUE(failed) << "report.json claims success: " << report.dump();
}

struct Case {
    const char* what;
    std::vector<std::string> args;  // "DIR" stands for the row's folder
    int status;
    const char* inErr;   // on stderr (empty: nothing required)
    const char* inOut;   // on the terminal
    std::function<void(const std::string& dir)> prepare = nullptr;
};

void RunCases(const std::vector<Case>& cases) {
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScopedTempDir folder("faults-" + std::to_string(++row));
        const std::string dir = folder.Path();
        if (c.prepare) c.prepare(dir);
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(arg.rfind("DIR", 0) == 0 ? dir + arg.substr(3) : arg);
        Command command = RunCommand(args);
        EXPECT_EQ(command.status, c.status) << command.err << command.out;
        std::string inErr = c.inErr;
        if (inErr == "DIR") inErr = dir;
        EXPECT_NE(command.err.find(inErr), std::string::npos) << command.err;
        EXPECT_NE(command.out.find(c.inOut), std::string::npos) << command.out;
        if (c.status != kExitPass) ExpectNoClaimOfSuccess(dir + "/out");
    }
}

auto Settings(const std::string& text) {
    return [=](const std::string& dir) { WriteFile(dir + "/s.txt", text); };
}

const std::vector<std::string> kSmallJob = {"--sockets", "1", "--quiet", "--out", "DIR/out"};

std::vector<std::string> Small(std::vector<std::string> more) {
    more.insert(more.begin(), kSmallJob.begin(), kSmallJob.end());
    return more;
}

}  // namespace

// An --out that cannot take files is a usage error that names it (outputs
// whose writes fail: JobHostInputsTest).
TEST(JobHostFaults, OutputThatCannotBeWritten) {
    RunCases({
        {"--out is a file", {"--quiet", "--out", "DIR/file"}, kExitUsage, "DIR", "",
         [](const std::string& dir) { WriteFile(dir + "/file", "x"); }},
        {"--out below a file", {"--quiet", "--out", "DIR/file/out"}, kExitUsage, "--out:", "",
         [](const std::string& dir) { WriteFile(dir + "/file", "x"); }},
    });
}

// The output folder holds only this run's files: an earlier run's dumps of
// sockets this run leaves empty, and its read-backs, are gone.
TEST(JobHostFaults, OutputFolderHoldsOnlyThisRunsFiles) {
    testsupport::ScopedTempDir folder("stale");
    const std::string out = folder / "out";
    ASSERT_EQ(RunCommand({"--quiet", "--out", out, "--sockets", "1,2", "erase", "program", "read"}).status, kExitPass);
    ASSERT_TRUE(fs::exists(out + "/socket-2.pages"));
    ASSERT_TRUE(fs::exists(out + "/read-2.bin"));
    ASSERT_EQ(RunCommand({"--quiet", "--out", out, "--sockets", "1", "erase", "program"}).status, kExitPass);
    EXPECT_TRUE(fs::exists(out + "/socket-1.pages"));
    for (const char* stale : {"socket-2.pages", "read-1.bin", "read-2.bin"})
        EXPECT_FALSE(fs::exists(out + "/" + stale)) << stale;
    // So the dumps carry over only what this run wrote.
    EXPECT_EQ(RunCommand({"--quiet", "--devices", out, "--sockets", "1,2", "verify"}).status, kExitUsage);
}

// Inputs are read at most one byte past what they may hold; folders, missing
// and unsearchable paths are usage errors that name the path.
TEST(JobHostFaults, UnusableInputs) {
    auto dumpIs = [](std::function<void(const std::string&)> make) {
        return [=](const std::string& dir) {
            fs::create_directories(dir + "/dev");
            make(dir + "/dev/socket-1.pages");
        };
    };
    RunCases({
        {"image without end", Small({"--image", "/dev/zero"}), kExitUsage, "image /dev/zero holds more than", ""},
        {"image is a folder", Small({"--image", "DIR"}), kExitUsage, "is a folder", ""},
        {"image missing", Small({"--image", "DIR/none"}), kExitUsage, "cannot read image", ""},
        {"sparse image beyond the device", Small({"--image", "DIR/big"}), kExitUsage, "more than the 138412032", "",
         [](const std::string& dir) {
             WriteFile(dir + "/big", "");
             fs::resize_file(dir + "/big", u64(1) << 40);
         }},
        {"dump is a folder", Small({"--devices", "DIR/dev"}), kExitUsage, "is a folder", "",
         dumpIs([](const std::string& p) { fs::create_directories(p); })},
        {"dump without end", Small({"--devices", "DIR/dev"}), kExitUsage, "holds more than", "",
         dumpIs([](const std::string& p) { fs::create_symlink("/dev/zero", p); })},
        {"--devices not a folder", Small({"--devices", "DIR/none"}), kExitUsage, "DIR", ""},
        {"--devices below a file", Small({"--devices", "DIR/s.txt/x"}), kExitUsage, "--devices:", "", Settings("")},
        {"settings file is a folder", Small({"--settings", "DIR"}), kExitUsage, "is a folder", ""},
    });
}

// Every setting name must be one the module reads; values are numbers in
// full or texts, and a quoted number is the number.
TEST(JobHostFaults, SettingsMeanWhatTheySay) {
    RunCases({
        {"typo", Small({"--set", "Verify After Programing=1"}), kExitUsage,
         "unknown setting \"Verify After Programing\" (the closest known name is \"Verify After Programming\")", ""},
        {"wrong case", Small({"--set", "verify level=50"}), kExitUsage, "closest known name is \"Verify Level\"", ""},
        {"byte-order mark", Small({"--settings", "DIR/s.txt"}), kExitUsage, "\"\\xEF\\xBB\\xBFVerify Level\"", "",
         Settings("\xEF\xBB\xBFVerify Level=50\n")},
        {"text setting of an unknown name", Small({"--set-string", "Partition name=boot"}), kExitUsage,
         "unknown setting \"Partition name\"", ""},
        {"quoted number is the number", Small({"--settings", "DIR/s.txt", "erase"}), kExitErrorExit, "", "",
         Settings("Verify Level=\"7\"\n")},
        {"NUL ends no value", Small({"--settings", "DIR/s.txt"}), kExitUsage, "is not a number", "",
         Settings(std::string("Verify Level=50\0junk\n", 20))},
        {"blank before a negative number", Small({"--set", "Verify Level=\n-18446744073709551566"}), kExitUsage,
         "is not a number", ""},
        {"two hex prefixes", Small({"--set", "Verify Level=0x0x64"}), kExitUsage, "is not a number", ""},
        {"out of range", Small({"--set", "Verify Level=0x100000000"}), kExitUsage, "is out of range", ""},
        {"numbered setting beyond those asked", Small({"--set", "extra ID: check extra IDs=2", "--set",
                                                       "extra ID: 5th ID value=0x1234", "erase"}),
         kExitPass, "", ""},
    });
}

// The terminal says what happened: no operation after a power-up that left
// no socket, a stop request named, image blocks the scheme leaves out counted.
TEST(JobHostFaults, TheTerminalTellsWhatHappened) {
    RunCases({
        {"power-up leaves no socket", {"--sockets", "1,2", "--wrong-id", "1", "--wrong-id", "2", "--out", "DIR/out"},
         kExitFailed, "", "not run (no socket is left): erase blank program verify"},
        {"stop request", {"--sockets", "1", "--fpga", "standard", "--stop-after", "3", "--out", "DIR/out"}, kExitFailed,
         "",
         "stopped by the host's stop request during erase\n"
         "  not run (the host's stop request): blank program verify"},
        {"scheme programs fewer blocks", {"--sockets", "1", "--set", "BB: max allowed=1020", "program"}, kExitPass, "",
         "image blocks not programmed: 4 (the scheme programs at most 4 blocks)"},
        {"marks at other spare bytes", {"--sockets", "1", "--bad", "1:3", "--mark-bytes", "5", "program"}, kExitPass,
         "", "bad blocks: 1 (3)"},
    });
    Command stopped = RunCommand({"--sockets", "1", "--fpga", "standard", "--stop-after", "3"});
    EXPECT_EQ(stopped.out.find("\nblank "), std::string::npos) << "a skipped operation printed:\n" << stopped.out;
    Command noSocket = RunCommand({"--sockets", "1", "--wrong-id", "1"});
    EXPECT_EQ(noSocket.out.find("\nerase "), std::string::npos) << noSocket.out;
}

TEST(JobHostFaults, VersionIsTheModulesBuildIdentity) {
    Command version = RunCommand({"--version"});
    EXPECT_EQ(version.status, kExitPass);
    EXPECT_NE(version.out.find(std::string("Builddate=") + ALGO_BUILD_DATE + "\n"), std::string::npos) << version.out;
    EXPECT_NE(version.out.find(std::string("Signature=") + ALGO_SIGNATURE + "\n"), std::string::npos) << version.out;
}

// An operation cut short by the module's error exit has no result code.
TEST(JobHostFaults, ErrorExitLeavesNoResultCode) {
    testsupport::ScopedTempDir folder("error-exit");
    const std::string dir = folder.Path();
    std::vector<u8> image = DefaultImage(1);
    image[kMainBytes] = 0x00;  // a bad-block mark in the image stops the program
    WriteFile(dir + "/image.bin", std::string(image.begin(), image.end()));
    Command command = RunCommand({"--image", dir + "/image.bin", "--sockets", "1", "--quiet", "--out", dir + "/out",
                           "program"});
    ASSERT_EQ(command.status, kExitErrorExit) << command.err;
    std::ifstream file(dir + "/out/report.json");
    nlohmann::json report = nlohmann::json::parse(file);
    ASSERT_EQ(report["operations"][1]["name"], "program");
    EXPECT_TRUE(report["operations"][1]["result"].is_null());
    EXPECT_FALSE(report["error"].is_null());
}
