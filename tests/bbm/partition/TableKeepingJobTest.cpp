// The table-keeping partition schemes end to end: a program job writes each
// socket's table page, and a second job on the same simulated devices (their
// dumps) reads the tables back as the bad-block information. The expected
// table pages are built here from the format, byte by byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Bch4BitsM13.h"
#include "DeviceGeometry.h"
#include "JobOptions.h"
#include "JobRunner.h"
#include "PageDump.h"
#include "ReedSolomonEcc10.h"
#include "ScopedTempDir.h"

namespace {

using namespace nandjob;

typedef std::vector<u8> Bytes;
typedef std::map<u32, Bytes> Dump;  // device page -> bytes

// Eight tagged blocks, the rest of the device erased: the scheme's table
// blocks are the device's last two logical blocks, so the image covers them.
const Bytes& FullImage() {
    static const Bytes image = [] {
        Bytes data(size_t(kDeviceBlocks) * kBlockBytes, 0xFF);
        for (u32 page = 0; page < 8 * kPagesPerBlock; ++page) {
            const std::string tag = "job image page " + std::to_string(page) + " ";
            for (u32 i = 0; i < kMainBytes; ++i) data[size_t(page) * kPageBytes + i] = u8(tag[i % tag.size()]);
        }
        return data;
    }();
    return image;
}

struct Job {
    JobResult result;
    std::map<int, Dump> pages;  // host socket -> dump
    std::string debugLog;
};

Job RunProgramJob(u32 scheme, const std::map<std::string, u32>& settings, const std::map<int, std::vector<u32>>& bad,
                  const std::string& name, const std::string& devicesDir = "") {
    JobOptions options;
    options.settings = settings;
    if (scheme == 156) {
        // Every "QMP Partition N" row the fixture leaves out is unused.
        for (int n = 1; n <= 16; ++n)
            for (const char* kind : {"Start", "End", "Length"})
                options.settings.emplace("QMP Partition " + std::to_string(n) + " " + kind, 0xFFFFFFFFu);
    }
    options.settings["Bad block handling type"] = scheme;
    options.hasImageData = true;
    options.imageData = FullImage();
    options.badBlocks = bad;
    options.devicesDir = devicesDir;
    options.quiet = true;
    options.outDir = testsupport::TestTempDir().File("tablejob" + std::to_string(scheme) + "-" + name);
    std::filesystem::remove_all(options.outDir);
    std::ostringstream terminal;
    Job job;
    job.result = RunJob(options, terminal);
    std::string error;
    for (int s = 1; s <= 4; ++s) {
        std::vector<DumpedPage> dump;
        if (!ReadPageDump(options.outDir + "/socket-" + std::to_string(s) + ".pages", dump, error)) continue;
        for (auto& p : dump) job.pages[s][p.page] = p.bytes;
    }
    std::ifstream log(options.outDir + "/debug.log");
    job.debugLog.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    return job;
}

std::string OutDir(u32 scheme, const std::string& name) {
    return testsupport::TestTempDir().File("tablejob" + std::to_string(scheme) + "-" + name);
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Scheme 249's table page: the map in four quarters of 512 bytes, each
// followed by its 8 parity bytes, then spare 32-55 erased, the pattern,
// the version, spare 61-63 erased.
Bytes Bch4TablePage(const std::vector<u32>& bad, bool mirror, u8 version) {
    Bytes map(kMainBytes, 0xFF);
    for (u32 b : bad) map[b / 4] = u8(map[b / 4] & ~(3u << (2 * (b % 4))));
    Bytes page(kPageBytes, 0xFF);
    for (u32 q = 0; q < 4; ++q) {
        std::copy(map.begin() + 512 * q, map.begin() + 512 * (q + 1), page.begin() + 520 * q);
        EXPECT_TRUE(BCH_4bits_m13(map.data() + 512 * q, page.data() + 520 * q + 512, 512, 8));
    }
    const Bytes pattern = mirror ? Bytes{0x31, 0x74, 0x62, 0x42} : Bytes{0x42, 0x62, 0x74, 0x30};
    std::copy(pattern.begin(), pattern.end(), page.begin() + 2104);
    page[2108] = version;
    return page;
}

const std::map<std::string, u32> kBch4Settings = {
    {"Disable Kinetra", 1},
    {"ALG_MBBS: Partition 0 Start", 0}, {"ALG_MBBS: Partition 0 Length", 3}, {"ALG_MBBS: Partition 0 Size", 3},
    {"ALG_MBBS: Partition 1 Start", 3}, {"ALG_MBBS: Partition 1 Length", 5}, {"ALG_MBBS: Partition 1 Size", 8},
};

TEST(TableKeepingJob, Bch4TablesAreWrittenAndReadBackWithTheVersionOneHigher) {
    // Host socket 1: block 1023 bad, so the main table goes to 1022 and the
    // mirror to 1021; socket 2: a bad block in the boot partition.
    const std::map<int, std::vector<u32>> bad = {{1, {4, 1023}}, {2, {1}}};
    const Job first = RunProgramJob(249, kBch4Settings, bad, "first");
    ASSERT_EQ(first.result.exitStatus, kExitPass) << first.result.message;

    std::map<std::string, u32> again = kBch4Settings;
    again["bad block detection"] = 1;
    const Job second = RunProgramJob(249, again, bad, "second", OutDir(249, "first"));
    ASSERT_EQ(second.result.exitStatus, kExitPass) << second.result.message;
    EXPECT_EQ(Count(second.debugLog, "BB-Table found"), 4 * Count(second.debugLog, "BB_InitialHandleBBMark m_BBTExist"));
    EXPECT_EQ(Count(second.debugLog, "Update BB-Table"), 0);

    const struct {
        int socket;
        std::vector<u32> bad;
        u32 mainBlock, mirrorBlock;
    } cases[] = {{1, {4, 1023}, 1022, 1021}, {2, {1}, 1023, 1022}, {3, {}, 1023, 1022}, {4, {}, 1023, 1022}};
    for (const auto& c : cases) {
        SCOPED_TRACE("host socket " + std::to_string(c.socket));
        const Dump& one = first.pages.at(c.socket);
        const Dump& two = second.pages.at(c.socket);
        EXPECT_EQ(one.at(c.mainBlock * kPagesPerBlock), Bch4TablePage(c.bad, false, 0x00));
        EXPECT_EQ(one.at(c.mirrorBlock * kPagesPerBlock), Bch4TablePage(c.bad, true, 0x00));
        EXPECT_EQ(two.at(c.mainBlock * kPagesPerBlock), Bch4TablePage(c.bad, false, 0x01));
        EXPECT_EQ(two.at(c.mirrorBlock * kPagesPerBlock), Bch4TablePage(c.bad, true, 0x01));
        // Pages 1-63 of the table blocks are not written.
        EXPECT_EQ(one.count(c.mainBlock * kPagesPerBlock + 1), 0u);
        // The image lands on the same device pages: the tables gave the
        // same bad blocks as the marks.
        for (const auto& page : one) {
            if (page.first / kPagesPerBlock >= 1021) continue;
            ASSERT_TRUE(two.count(page.first)) << page.first;
            EXPECT_EQ(two.at(page.first), page.second) << page.first;
        }
        EXPECT_EQ(one.size(), two.size());
    }
}

// Scheme 156's map page over image page `image`: per 528-byte sector the map
// of the device's blocks (only sector 0 has entries on 1024 blocks), the
// pattern at sector 0's spare bytes 2-5, 0x01 at sector 1's spare byte 0,
// the Reed-Solomon parity at spare 6-15; every other spare byte the image's.
Bytes MixedMapPage(const Bytes& image, const std::vector<u32>& bad, bool last) {
    Bytes page = image;
    for (u32 i = 0; i < 4; ++i) {
        u8* sector = page.data() + 528 * i;
        std::fill(sector, sector + 512, 0xFF);
        if (i == 0)
            for (u32 b : bad) sector[b / 4] = u8(sector[b / 4] & ~(3u << (2 * (b % 4))));
        if (i == 1) sector[512] = 0x01;
        ReedSolomonEcc10::Encode(sector, sector + 518);
    }
    const Bytes pattern = last ? Bytes{0x42, 0x62, 0x74, 0x30} : Bytes{0x31, 0x74, 0x62, 0x42};
    std::copy(pattern.begin(), pattern.end(), page.begin() + 514);
    return page;
}

Bytes ImagePage(u32 block, u32 page) {
    const auto at = FullImage().begin() + (size_t(block) * kPagesPerBlock + page) * kPageBytes;
    return Bytes(at, at + kPageBytes);
}

// Partition 1: blocks 0-3, 2 data blocks, skipping; partition 2: the
// device's last 8 blocks, 6 of them data, a map with reverse skip.
const std::map<std::string, u32> kMixedSettings = {
    {"Disable Kinetra", 1},
    {"QMP Partition 1 Start", 0}, {"QMP Partition 1 End", 3}, {"QMP Partition 1 Length", 2},
    {"QMP Partition 1 Style", 1},
    {"QMP Partition 2 Start", 1016}, {"QMP Partition 2 End", 1023}, {"QMP Partition 2 Length", 6},
    {"QMP Partition 2 Style", 2},
};

TEST(TableKeepingJob, MixedStyleMapPagesAreWrittenAndReadBack) {
    // Host socket 1: block 1 bad in the skip partition, 1020 in the map partition.
    const std::map<int, std::vector<u32>> bad = {{1, {1, 1020}}};
    const Job first = RunProgramJob(156, kMixedSettings, bad, "first");
    ASSERT_EQ(first.result.exitStatus, kExitPass) << first.result.message;
    std::map<std::string, u32> again = kMixedSettings;
    again["bad block detection"] = 1;
    const Job second = RunProgramJob(156, again, bad, "second", OutDir(156, "first"));
    ASSERT_EQ(second.result.exitStatus, kExitPass) << second.result.message;
    EXPECT_NE(second.debugLog.find("check blk#1018, page#0"), std::string::npos);

    // Image block b of the map partition (1018-1023) on device block:
    // socket 1 counts down past bad block 1020.
    const struct {
        int socket;
        std::vector<u32> bad;
        std::map<u32, u32> place;  // image block -> device block
    } cases[] = {
        {1, {1, 1020}, {{1023, 1023}, {1022, 1022}, {1021, 1021}, {1020, 1019}, {1019, 1018}, {1018, 1017}}},
        {2, {}, {{1023, 1023}, {1022, 1022}, {1021, 1021}, {1020, 1020}, {1019, 1019}, {1018, 1018}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("host socket " + std::to_string(c.socket));
        for (const Job* job : {&first, &second}) {
            const Dump& dump = job->pages.at(c.socket);
            for (const auto& p : c.place) {
                SCOPED_TRACE("image block " + std::to_string(p.first));
                ASSERT_TRUE(dump.count(p.second * kPagesPerBlock));
                EXPECT_EQ(dump.at(p.second * kPagesPerBlock), MixedMapPage(ImagePage(p.first, 0), c.bad, p.first == 1023));
            }
            EXPECT_EQ(dump.at(c.socket == 1 ? 2 * kPagesPerBlock : kPagesPerBlock), ImagePage(1, 0));
        }
        EXPECT_EQ(first.pages.at(c.socket), second.pages.at(c.socket));
    }
}

}  // namespace
