// Scheme 163 on a whole program job whose image reaches the map blocks:
// the boot code skips, the blocks past it stay unwritten, the user blocks
// (12 to 31 among them) are written in place, a bad user block goes to the
// top of the reserved area, and the map blocks carry their map sectors and
// spare codes, checked against the worked values and a sum computed here.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DefaultImage.h"
#include "DeviceGeometry.h"
#include "JobHost.h"
#include "JobOptions.h"

using namespace nandjob;

namespace {

// The scheme's block limit is the device's: user blocks 8-1001, map blocks
// 1002 and 1003 (bad-block limit 20, two map blocks).
constexpr u32 kImageBlocks = 1004;

typedef std::map<u32, std::vector<u8>> Pages;  // device page -> bytes

std::map<int, Pages> RunJob() {
    JobOptions options;
    ParseOutcome parsed =
        ParseJobOptions({"--scheme", "163", "--set", "HiFFS Version=0", "--set", "BootCode SizeBlock=4", "--set",
                         "Disable Kinetra=1", "--sockets", "1,2", "--bad", "2:100", "--quiet", "erase", "program"},
                        options);
    EXPECT_EQ(parsed.status, ParseStatus::Run) << parsed.message;
    options.hasImageData = true;
    options.imageData = DefaultImage(kImageBlocks);
    std::vector<u8> image = options.imageData;
    const u64 bytes = image.size();
    JobHost job(options, std::move(image), bytes);
    const JobResult result = job.Run(nullptr, true);
    EXPECT_EQ(result.exitStatus, kExitPass) << result.message;
    std::map<int, Pages> devices;
    for (const auto& dump : job.Dumps())
        for (const DumpedPage& page : dump.second) devices[dump.first][page.page] = page.bytes;
    return devices;
}

bool Holds(const Pages& pages, u32 deviceBlock, u32 imageBlock) {
    auto page = pages.find(deviceBlock * kPagesPerBlock);
    if (page == pages.end()) return false;
    const std::string tag = "nandjob default image: block " + std::to_string(imageBlock) + " page 0\n";
    return std::string(page->second.begin(), page->second.begin() + long(tag.size())) == tag;
}

u32 Le32(const std::vector<u8>& bytes, u32 at) {
    return u32(bytes[at]) | u32(bytes[at + 1]) << 8 | u32(bytes[at + 2]) << 16 | u32(bytes[at + 3]) << 24;
}

u32 SumOfWords(const std::vector<u8>& sector) {
    u32 sum = 0;
    for (u32 at = 0; at < 508; at += 4) sum += Le32(sector, at);
    return sum;
}

TEST(AdiHiffsJob, BootAreaUserBlocksReplacementAndMapSectors) {
    const std::map<int, Pages> devices = RunJob();
    const Pages& clean = devices.at(1);
    const Pages& withBad = devices.at(2);

    for (u32 b = 0; b < 4; ++b) EXPECT_TRUE(Holds(clean, b, b)) << b;
    for (u32 b = 4; b < 8; ++b) EXPECT_EQ(clean.count(b * kPagesPerBlock), 0u) << "boot block " << b;
    for (u32 b = 8; b < 32; ++b) EXPECT_TRUE(Holds(clean, b, b)) << b;
    EXPECT_TRUE(Holds(clean, 1001, 1001));
    EXPECT_TRUE(Holds(withBad, 1023, 100));
    EXPECT_FALSE(Holds(withBad, 100, 100)) << "factory-bad block 100 keeps only its mark";

    // Copy c of the map on device block 1002 + c: sequence c, the worked sums.
    const u32 sums[2] = {0x73B3C690u, 0x73B3C691u};
    for (u32 copy = 0; copy < 2; ++copy) {
        SCOPED_TRACE(copy);
        const std::vector<u8>& page = clean.at((1002 + copy) * kPagesPerBlock);
        EXPECT_EQ(Le32(page, 0), 0x5DB3C70Eu);
        EXPECT_EQ(Le32(page, 4), copy);
        EXPECT_EQ(Le32(page, 508), sums[copy]);
        // Spare code of the all-0xFF tag bytes 2-7: FF FF 00 at bytes 11, 12, 14.
        EXPECT_EQ(page[kMainBytes + 11], 0xFF);
        EXPECT_EQ(page[kMainBytes + 12], 0xFF);
        EXPECT_EQ(page[kMainBytes + 14], 0x00);
        EXPECT_EQ(clean.count((1002 + copy) * kPagesPerBlock + 1), 0u) << "page 1 stays erased";
    }
    const std::vector<u8>& map = withBad.at(1002 * kPagesPerBlock);
    EXPECT_EQ(Le32(map, 12 + 4 * 21), 100u) << "entry 21: device block 1023 replaces block 100";
    EXPECT_EQ(Le32(map, 508), SumOfWords(map));
}

}  // namespace
