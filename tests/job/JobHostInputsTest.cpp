// What nandjob does with the user's own files: every file a job reads is
// still there afterwards, unchanged, whatever --out names; nothing in --out
// can make the job block; a failed write names its cause.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "DefaultImage.h"
#include "JobHostCase.h"
#include "JobResult.h"
#include "OutputFile.h"
#include "ScopedTempDir.h"

using namespace nandjob;
namespace fs = std::filesystem;

namespace {

std::string ImageBytes(u32 blocks) {
    const std::vector<u8> image = DefaultImage(blocks);
    return std::string(image.begin(), image.end());
}

// DIR/dev holds socket 1's dump as a one-block program job left it.
void SavedDevice(const std::string& dir) {
    WriteTestFile(dir + "/image.bin", ImageBytes(1));
    const CommandRun run = RunCommandWithoutHanging(
        {"--image", dir + "/image.bin", "--sockets", "1", "--quiet", "--out", dir + "/dev", "erase", "program"}, dir);
    ASSERT_EQ(run.status, kExitPass) << run.err;
    ASSERT_TRUE(fs::file_size(dir + "/dev/socket-1.pages") > 0);
}

const std::vector<std::string> kSavedDeviceFiles = {"DIR/image.bin", "DIR/dev/socket-1.pages"};

}  // namespace

// --out may not be the --devices folder, nor hold a file the job reads:
// such a job is refused before anything in --out is touched.
TEST(JobHostInputs, OutputsNeverReplaceInputs) {
    const std::vector<std::string> verifySaved = {"--image", "DIR/image.bin", "--sockets", "1", "--quiet",
                                                  "--devices", "DIR/dev"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = verifySaved;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    RunJobHostCases("inputs", {
        {"--out is the --devices folder", with({"--out", "DIR/dev", "verify"}), kExitUsage,
         "--out: DIR/dev is the --devices folder, whose dumps the job starts from", SavedDevice, kSavedDeviceFiles},
        {"--out is the --devices folder by another name", with({"--out", "DIR/dev/../dev/.", "verify"}), kExitUsage,
         "is the --devices folder", SavedDevice, kSavedDeviceFiles},
        {"--out is a link to the --devices folder", with({"--out", "DIR/link", "verify"}), kExitUsage,
         "is the --devices folder",
         [](const std::string& dir) {
             SavedDevice(dir);
             fs::create_directory_symlink(dir + "/dev", dir + "/link");
         },
         kSavedDeviceFiles},
        {"a dump in --out is a hard link of the one the job reads", with({"--out", "DIR/out", "verify"}), kExitUsage,
         "--out: DIR/out/socket-1.pages is the dump of socket 1 (--devices), which the job would replace",
         [](const std::string& dir) {
             SavedDevice(dir);
             fs::create_directories(dir + "/out");
             fs::create_hard_link(dir + "/dev/socket-1.pages", dir + "/out/socket-1.pages");
         },
         kSavedDeviceFiles},
        {"the image is named like a read-back in --out",
         {"--image", "DIR/out/read-1.bin", "--sockets", "1", "--quiet", "--out", "DIR/out", "program"}, kExitUsage,
         "--out: DIR/out/read-1.bin is the image (--image), which the job would replace",
         [](const std::string& dir) {
             fs::create_directories(dir + "/out");
             WriteTestFile(dir + "/out/read-1.bin", ImageBytes(1));
         },
         {"DIR/out/read-1.bin"}},
        {"the settings file is named like the report in --out",
         {"--settings", "DIR/out/report.json", "--sockets", "1", "--quiet", "--out", "DIR/out", "id"}, kExitUsage,
         "--out: DIR/out/report.json is a settings file (--settings), which the job would replace",
         [](const std::string& dir) {
             fs::create_directories(dir + "/out");
             WriteTestFile(dir + "/out/report.json", "Verify Level=50\n");
         },
         {"DIR/out/report.json"}},
        {"another folder takes the results of the saved devices", with({"--out", "DIR/out", "verify"}), kExitPass, "",
         SavedDevice, kSavedDeviceFiles,
         [](const std::string& dir, const CommandRun&) {
             EXPECT_EQ(ReadTestFile(dir + "/out/socket-1.pages"), ReadTestFile(dir + "/dev/socket-1.pages"));
         }},
    });
}

// A write that fails names its cause, for every kind of output; the file it
// could not write whole is gone, and no report stands beside it.
TEST(JobHostInputs, AFailedWriteNamesItsCause) {
    auto image = [](const std::string& dir) { WriteTestFile(dir + "/image.bin", ImageBytes(1)); };
    // No report stands beside a failed output; the dumps come first, and a
    // dump is there only when it was written whole.
    auto noReportAndDump = [](bool dumpWritten) {
        return [=](const std::string& dir, const CommandRun&) {
            EXPECT_FALSE(fs::exists(dir + "/out/report.json"));
            EXPECT_EQ(fs::exists(dir + "/out/socket-1.pages"), dumpWritten);
        };
    };
    const std::vector<std::string> job = {"--image", "DIR/image.bin", "--sockets", "1", "--quiet", "--out", "DIR/out"};
    auto with = [&](const char* operation) {
        std::vector<std::string> args = job;
        args.push_back(operation);
        return args;
    };
    // An id job leaves the device erased, so its dump is empty; its event
    // log is some hundred bytes, its debug print several thousand.
    RunJobHostCases("write-cause", {
        {"a dump", with("program"), kExitFailed, "nandjob: cannot write DIR/out/socket-1.pages: File too large", image,
         {"DIR/image.bin"}, noReportAndDump(false), 4096},
        {"events.log", with("id"), kExitFailed, "nandjob: cannot write DIR/out/events.log: File too large", image,
         {"DIR/image.bin"}, noReportAndDump(true), 200},
        {"debug.log", with("id"), kExitFailed, "nandjob: cannot write DIR/out/debug.log: File too large", image,
         {"DIR/image.bin"}, noReportAndDump(true), 4000},
    });
}

// The file a failed write took back is only ever its own: a device the
// output path leads to stays where it is.
TEST(JobHostInputs, AFailedWriteKeepsWhatItDidNotMake) {
    testsupport::ScopedTempDir dir("full");
    const std::string link = dir / "full";
    fs::create_symlink("/dev/full", link);
    for (size_t bytes : {size_t(10), size_t(1) << 20}) {
        SCOPED_TRACE(bytes);
        std::string error;
        EXPECT_FALSE(WriteOutputFile(link, [&](std::ostream& out) { out << std::string(bytes, 'x'); }, error));
        EXPECT_EQ(error, "cannot write " + link + ": No space left on device");
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

namespace {

void MakeFifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

void MakeSocketFile(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path) << path;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

}  // namespace

// Whatever stands in --out at the name of an output (or of the file that
// proves the folder takes files) is replaced by this run's file: a FIFO, a
// link to one or to a device, a socket. The job never blocks on it.
TEST(JobHostInputs, NoOutputCanHangTheJob) {
    struct Kind {
        const char* what;
        std::function<void(const std::string& dir, const std::string& path)> make;
    };
    const Kind kinds[] = {
        {"FIFO", [](const std::string&, const std::string& path) { MakeFifo(path); }},
        {"link to a FIFO",
         [](const std::string& dir, const std::string& path) {
             MakeFifo(dir + "/fifo");
             fs::create_symlink(dir + "/fifo", path);
         }},
        {"link to /dev/full",
         [](const std::string&, const std::string& path) { fs::create_symlink("/dev/full", path); }},
        {"socket", [](const std::string&, const std::string& path) { MakeSocketFile(path); }},
    };
    const std::vector<std::string> names = {"events.log", "debug.log",  "report.json",
                                            "socket-1.pages", "read-1.bin", ".nandjob-write-check"};
    std::vector<std::string> whats;
    for (const std::string& name : names)
        for (const Kind& kind : kinds) whats.push_back(std::string(kind.what) + " as " + name);
    std::vector<JobHostCase> cases;
    size_t row = 0;
    for (const std::string& name : names)
        for (const Kind& kind : kinds) {
            const std::string output = name;
            auto make = kind.make;
            cases.push_back(
                {whats[row++].c_str(),
                 {"--image", "DIR/image.bin", "--sockets", "1", "--quiet", "--out", "DIR/out", "erase", "program",
                  "read"},
                 kExitPass, "",
                 [=](const std::string& dir) {
                     WriteTestFile(dir + "/image.bin", ImageBytes(1));
                     fs::create_directories(dir + "/out");
                     make(dir, dir + "/out/" + output);
                 },
                 {"DIR/image.bin"},
                 [=](const std::string& dir, const CommandRun&) {
                     const std::string path = dir + "/out/" + output;
                     // The write check's file is gone again; every output is a file of its own.
                     const fs::file_type expected = output[0] == '.' ? fs::file_type::not_found
                                                                     : fs::file_type::regular;
                     EXPECT_EQ(fs::symlink_status(path).type(), expected) << path;
                     // What a link led to is left alone.
                     const fs::file_type fifo = fs::symlink_status(dir + "/fifo").type();
                     EXPECT_TRUE(fifo == fs::file_type::not_found || fifo == fs::file_type::fifo);
                 }});
        }
    RunJobHostCases("no-hang", cases);
}
