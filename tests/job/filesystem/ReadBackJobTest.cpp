// Read jobs through scheme 140 on devices that a one-to-one program job
// filled with nandjob's default image: what lands in each socket's
// read-back, in the same-position and the moved window, with a block that
// is bad on one socket left out on every socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceGeometry.h"
#include "JobOptions.h"
#include "JobRunner.h"
#include "ScopedTempDir.h"

using namespace nandjob;

namespace {

constexpr u32 kImageBlocks = 8;  // nandjob's default image

JobResult RunNandjob(std::vector<std::string> args) {
    args.push_back("--quiet");
    JobOptions options;
    ParseOutcome parsed = ParseJobOptions(args, options);
    EXPECT_EQ(parsed.status, ParseStatus::Run) << parsed.message;
    std::ostringstream terminal;
    return RunJob(options, terminal);
}

std::vector<u8> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The device block whose default-image page 0 opens image block `at` of the
// read-back; -1 for an erased block, -2 for anything else.
int DeviceBlockRead(const std::vector<u8>& read, u32 at) {
    const size_t begin = size_t(at) * kBlockBytes;
    if (begin + kBlockBytes > read.size()) return -2;
    const auto first = read.begin() + long(begin);
    if (std::all_of(first, first + long(kBlockBytes), [](u8 v) { return v == 0xFF; })) return -1;
    const std::string text(first, first + 48);
    for (u32 b = 0; b < kImageBlocks; ++b)
        if (text.rfind("nandjob default image: block " + std::to_string(b) + " page 0\n", 0) == 0) return int(b);
    return -2;
}

TEST(ReadBackJob, WindowWithABadBlockLeftOutInPlaceAndMoved) {
    // Device block b of every socket holds image block b.
    testsupport::ScopedTempDir devicesFolder("readback-job-devices");
    const std::string devices = devicesFolder.Path();
    ASSERT_EQ(RunNandjob({"--scheme", "0", "--out", devices, "erase", "program"}).exitStatus, kExitPass);

    struct Case {
        const char* what;
        bool moved;
        std::vector<int> expect;  // per image block of the read-back: the device block, or -1 erased
    };
    // Window: device blocks 2-5; device block 4 is bad on socket 2.
    const Case cases[] = {
        {"same position", false, {-1, -1, 2, 3, -1, 5, -1, -1}},
        {"moved", true, {2, 3, -1, 5, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScopedTempDir outFolder(std::string("readback-job-") + (c.moved ? "moved" : "same"));
        const std::string out = outFolder.Path();
        const JobResult result =
            RunNandjob({"--scheme", "140", "--devices", devices, "--bad", "2:4", "--set",
                 std::string("BBM RB: Move Read Blocks=") + (c.moved ? "1" : "0"), "--set",
                 "BBM RB: Read Chip Blocks From=2", "--set", "BBM RB: Total Read Blocks=4", "--out", out, "read"});
        EXPECT_EQ(result.exitStatus, kExitPass) << result.message;
        for (int socket : {1, 2}) {
            const std::vector<u8> read = FileBytes(out + "/read-" + std::to_string(socket) + ".bin");
            ASSERT_EQ(read.size(), size_t(kImageBlocks) * kBlockBytes) << "socket " << socket;
            for (u32 b = 0; b < kImageBlocks; ++b)
                EXPECT_EQ(DeviceBlockRead(read, b), c.expect[b]) << "socket " << socket << ", image block " << b;
        }
    }
}

}  // namespace
