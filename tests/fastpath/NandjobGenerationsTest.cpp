// The same nandjob job with --fpga standard, fast and stream: the host plays
// the same part (stream windows for stream), and the devices, the operation
// results and the socket reports come out the same.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DeviceGeometry.h"
#include "JobHost.h"
#include "JobOptions.h"
#include "JobRunner.h"

namespace {

using namespace nandjob;

struct Outcome {
    std::vector<std::pair<std::string, int>> results;
    // {operation, socket bits, address} of every socket report, in order.
    std::vector<std::vector<u32>> reports;
    std::map<int, std::vector<DumpedPage>> dumps;
};

// A small image: every byte depends on its page and column, the mark byte
// of every page stays erased.
std::vector<u8> SmallImage(u32 blocks) {
    std::vector<u8> image(size_t(blocks) * kBlockBytes);
    for (size_t page = 0; page < size_t(blocks) * kPagesPerBlock; ++page) {
        for (u32 i = 0; i < kPageBytes; ++i) image[page * kPageBytes + i] = u8(page * 11 + i * 3 + (i >> 7));
        image[page * kPageBytes + kMainBytes] = 0xFF;
    }
    return image;
}

Outcome RunOn(JobOptions options, FpgaKind fpga) {
    options.fpga = fpga;
    options.quiet = true;
    std::vector<u8> image;
    u64 given = 0;
    std::string error;
    EXPECT_TRUE(LoadJobImage(options, image, given, error)) << error;
    JobHost host(options, image, given);
    JobResult result = host.Run(nullptr, true);
    Outcome out;
    for (const OperationRecord& op : result.operations) {
        if (!op.hasResult) continue;
        out.results.emplace_back(op.name, op.result);
        for (const SocketFailRecord& r : op.socketFails) out.reports.push_back({r.operation, r.mask & 0x0F, r.address});
    }
    EXPECT_FALSE(result.hasError) << result.error.message;
    out.dumps = host.Dumps();
    return out;
}

TEST(NandjobGenerations, SameJobSameOutcome) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // {operation, socket bits, address}: host socket n is bit 4 - n,
        // the address logical block << 12 | page.
        std::vector<std::vector<u32>> reports;
        // The devices end the same: false where the faster FPGAs' verify
        // while programming fails a socket before the rest is written to it.
        bool sameDevices = true;
    };
    const Case cases[] = {
        {"program job around factory bad blocks", {"--bad", "2:1", "--bad", "3:2,4"}, {}},
        {"program failure", {"--fail-program", "1:1"}, {{3, 0x8, 1u << 12}}},
        {"erase failure", {"--fail-erase", "4:0"}, {{2, 0x1, 0}}},
        {"bit flips at verify", {"--bitflips", "2:3", "erase", "program", "verify"}, {{5, 0x4, 0}}},
        // The faster FPGAs verify each page right after programming it: bit
        // errors within the page limit pass there as at the separate verify,
        // and beyond it fail the socket once, at verify, with the page's
        // address.
        {"verify after programming, bit flips within the page limit",
         {"--set", "Verify After Programming=1", "--set", "Error bits allowed in one page=2", "--bitflips", "2:1",
          "erase", "program", "verify"},
         {}},
        {"verify after programming, bit flips beyond the page limit",
         {"--set", "Verify After Programming=1", "--set", "Error bits allowed in one page=2", "--bitflips", "2:3",
          "erase", "program", "verify"},
         {{5, 0x4, 0}},
         false},
        {"a stop request at the program's first check", {"--stop-after", "1", "program"}, {}},
        {"a part of the image selected", {"--blocks", "1-2"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobOptions options;
        ASSERT_EQ(ParseJobOptions(c.args, options).status, ParseStatus::Run);
        options.hasImageData = true;
        options.imageData = SmallImage(4);
        const Outcome standard = RunOn(options, FpgaKind::Standard);
        EXPECT_EQ(standard.reports, c.reports);
        EXPECT_FALSE(standard.dumps.empty());
        for (FpgaKind fpga : {FpgaKind::Fast, FpgaKind::Stream}) {
            SCOPED_TRACE(fpga == FpgaKind::Fast ? "fast" : "stream");
            const Outcome other = RunOn(options, fpga);
            EXPECT_EQ(other.results, standard.results);
            EXPECT_EQ(other.reports, standard.reports);
            if (!c.sameDevices) continue;
            ASSERT_EQ(other.dumps.size(), standard.dumps.size());
            for (const auto& socket : standard.dumps) {
                const std::vector<DumpedPage>& pages = other.dumps.at(socket.first);
                ASSERT_EQ(pages.size(), socket.second.size()) << "host socket " << socket.first;
                for (size_t i = 0; i < pages.size(); ++i) {
                    EXPECT_EQ(pages[i].page, socket.second[i].page);
                    EXPECT_TRUE(pages[i].bytes == socket.second[i].bytes) << "page " << pages[i].page;
                }
            }
        }
    }
}

}  // namespace
