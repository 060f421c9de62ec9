// The files nandjob reads and writes: device dumps, the default image and
// report.json.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "DefaultImage.h"
#include "DeviceGeometry.h"
#include "PageDump.h"
#include "ReportJson.h"
#include "ScopedTempDir.h"

using namespace nandjob;

namespace {

std::vector<u8> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

// Each record is the page number as 4 little-endian bytes, then 2112 bytes.
TEST(PageDump, RecordLayoutAndRoundTrip) {
    std::string path = testsupport::TestTempDir().File("nandjob-dump.pages");
    std::vector<DumpedPage> pages = {{1, std::vector<u8>(kPageBytes, 0x11)},
                                     {0xF203, std::vector<u8>(kPageBytes, 0x22)}};
    pages[1].bytes[kPageBytes - 1] = 0x33;
    std::string error;
    ASSERT_TRUE(WritePageDump(path, pages, error)) << error;

    std::vector<u8> bytes = FileBytes(path);
    ASSERT_EQ(bytes.size(), 2 * (4 + kPageBytes));
    EXPECT_EQ(std::vector<u8>(bytes.begin(), bytes.begin() + 5), (std::vector<u8>{1, 0, 0, 0, 0x11}));
    size_t second = 4 + kPageBytes;
    EXPECT_EQ(std::vector<u8>(bytes.begin() + long(second), bytes.begin() + long(second) + 4),
              (std::vector<u8>{0x03, 0xF2, 0x00, 0x00}));
    EXPECT_EQ(bytes.back(), 0x33);

    std::vector<DumpedPage> back;
    ASSERT_TRUE(ReadPageDump(path, back, error)) << error;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].page, 0xF203u);
    EXPECT_EQ(back[1].bytes, pages[1].bytes);
    std::remove(path.c_str());
}

TEST(PageDump, RefusesDumpsThatCannotBeADevice) {
    std::string path = testsupport::TestTempDir().File("nandjob-bad.pages");
    auto record = [](u32 page) {
        std::vector<u8> r = {u8(page), u8(page >> 8), u8(page >> 16), u8(page >> 24)};
        r.resize(4 + kPageBytes, 0);
        return r;
    };
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        const char* expect;
    };
    std::vector<u8> descending = record(5);
    std::vector<u8> r4 = record(4);
    descending.insert(descending.end(), r4.begin(), r4.end());
    std::vector<u8> cut = record(0);
    cut.pop_back();
    const Case cases[] = {
        {"cut short", cut, "not a whole number"},
        {"beyond the device", record(kDevicePages), "beyond the device"},
        {"out of order", descending, "ascending order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(path, c.bytes);
        std::vector<DumpedPage> pages;
        std::string error;
        EXPECT_FALSE(ReadPageDump(path, pages, error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
    std::remove(path.c_str());
}

TEST(DefaultImage, EveryPageNamesItsBlockAndPage) {
    std::vector<u8> image = DefaultImage(3);
    ASSERT_EQ(image.size(), 3u * kBlockBytes);
    for (u32 b = 0; b < 3; ++b)
        for (u32 p : {0u, 1u, 63u}) {
            SCOPED_TRACE(std::to_string(b) + "/" + std::to_string(p));
            const u8* page = image.data() + (size_t(b) * kPagesPerBlock + p) * kPageBytes;
            std::string title = "nandjob default image: block " + std::to_string(b) + " page " + std::to_string(p) + "\n";
            EXPECT_EQ(std::memcmp(page, title.data(), title.size()), 0);
            const u8* spare = page + kMainBytes;
            // Mark bytes stay erased, so no image page reads as a bad-block mark.
            for (u32 i = 0; i < 16; ++i) EXPECT_EQ(spare[i], 0xFF) << i;
            EXPECT_EQ(spare[16] | spare[17] << 8 | spare[18] << 16 | u32(spare[19]) << 24, b);
            EXPECT_EQ(spare[20] | spare[21] << 8 | spare[22] << 16 | u32(spare[23]) << 24, p);
            for (u32 i = 24; i < kSpareBytes; ++i) EXPECT_EQ(spare[i], 0xFF) << i;
        }
    // Two pages with the same position in different blocks differ beyond the title.
    EXPECT_NE(std::memcmp(image.data() + 100, image.data() + kBlockBytes + 100, kMainBytes - 100), 0);
    EXPECT_EQ(DefaultImage().size(), size_t(kDefaultImageBlocks) * kBlockBytes);
}

TEST(ReportJson, ShapeScriptsReadBack) {
    JobResult result;
    result.operations.push_back({"powerup", false, 0, {}, true});
    result.operations.push_back({"program", true, 6, {{3, 0x4, 0x3005, 0xC1}}, false});
    result.simulatedSeconds = 1.5;
    result.partialProgramViolations = 2;
    nlohmann::ordered_json report = ReportJson(result);
    EXPECT_EQ(report["operations"][0]["name"], "powerup");
    EXPECT_TRUE(report["operations"][0]["result"].is_null());
    EXPECT_EQ(report["operations"][1]["result"], 6);
    EXPECT_EQ(report["operations"][1]["socket_fails"][0],
              nlohmann::ordered_json({{"operation", 3}, {"mask", 4}, {"address", 0x3005}, {"detail", 0xC1}}));
    EXPECT_TRUE(report["error"].is_null());
    EXPECT_EQ(report["simulated_seconds"], 1.5);
    EXPECT_EQ(report["partial_program_violations"], 2);

    result.hasError = true;
    result.error = {553, 1234, "..\\stdnand", "Missing parameter: X", {"Parameter X is needed", "by the scheme"}};
    report = ReportJson(result);
    EXPECT_EQ(report["error"], nlohmann::ordered_json({{"code", 553}, {"line", 1234}, {"file", "..\\stdnand"},
                                               {"message", "Missing parameter: X"},
                                               {"last_events", {"Parameter X is needed", "by the scheme"}}}));
}
