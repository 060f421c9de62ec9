// Scheme 237: partitions skipping bad blocks, and block 0's per-socket list
// and status pages with their CRC-16 and BCH parity, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionFixture.h"
#include "../skip/SocketPages.h"

namespace {

using partitiontest::Blocks;

using bbmtest::Partition;
using skiptest::Bytes;

constexpr u32 kMain = 2048;
constexpr u32 kPage = 2112;

// The BCH remainder of a 512-byte quarter by long division, one bit at a
// time, with g(x) = x^104 + the 104 bits given as 13 bytes, x^103 first.
Bytes BchParity(const u8* data) {
    const u8 g[13] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};
    Bytes reg(13, 0);
    for (u32 i = 0; i < 512; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            const bool feedback = ((reg[0] >> 7) & 1) != ((data[i] >> bit) & 1);
            for (u32 k = 0; k < 13; ++k) reg[k] = u8(reg[k] << 1 | (k + 1 < 13 ? reg[k + 1] >> 7 : 0));
            if (feedback)
                for (u32 k = 0; k < 13; ++k) reg[k] ^= g[k];
        }
    return reg;
}

u16 PageCrc(const Bytes& page, u32 bytes) {
    u32 reg = 0x4F4E;
    for (u32 i = 0; i < bytes; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            const bool feedback = ((reg >> 15) & 1) != ((page[i] >> bit) & 1);
            reg = (reg << 1) & 0xFFFF;
            if (feedback) reg ^= 0x8005;
        }
    return u16(reg);
}

void PutParity(Bytes& page) {
    for (u32 q = 0; q < 4; ++q) {
        const Bytes parity = BchParity(&page[512 * q]);
        std::copy(parity.begin(), parity.end(), page.begin() + kMain + 4 + 14 * q);
    }
}

Bytes ExpectedListPage(const std::vector<u32>& bad) {
    Bytes page(kPage, 0xFF);
    const u8 magic[] = {0xBA, 0xDD, 0xB1, 0x0C};
    std::copy(magic, magic + 4, page.begin());
    page[4] = u8(bad.size() >> 8);
    page[5] = u8(bad.size());
    for (size_t k = 0; k < bad.size(); ++k) {
        page[6 + 2 * k] = u8(bad[k] >> 8);
        page[7 + 2 * k] = u8(bad[k]);
    }
    const u32 end = u32(6 + 2 * bad.size());
    const u16 crc = PageCrc(page, end);
    page[end] = u8(crc);
    page[end + 1] = u8(crc >> 8);
    PutParity(page);
    return page;
}

Bytes ExpectedStatusPage(u32 count) {
    Bytes page(kPage, 0xFF);
    const Bytes head = {'S', 'T', 'A', 'T', u8(count >> 8), u8(count), 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    std::copy(head.begin(), head.end(), page.begin());
    for (u32 k = 1266; k < 1270; ++k) page[k] = 0;
    const u16 crc = PageCrc(page, 2020);
    page[2020] = u8(crc);
    page[2021] = u8(crc >> 8);
    PutParity(page);
    return page;
}

class SkipMpfBtss : public partitiontest::PartitionFixture {
protected:
    void SetLayout(const std::vector<Partition>& rows) {
        SetPartitions(rows);
        for (int j = 1; j <= 16; ++j) Host().SetSetting("QMP Partition " + std::to_string(j) + " Attribute", 0);
    }
    void TwoPartitions() { SetLayout({{0, 9, 4}, {10, 99, 50}}); }
};

TEST_F(SkipMpfBtss, ListPageWithoutBadBlocksOpensWithTheWorkedBytes) {
    TwoPartitions();
    BuildInitialized(237);
    EXPECT_FALSE(PowerUp({}));
    auto window = ImageWindow(0, 1);
    const auto pages = skiptest::SocketPages(Scheme(), 0, 0, window->info, kPage);
    EXPECT_EQ(Bytes(pages[0].begin(), pages[0].begin() + 8), (Bytes{0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00, 0x34, 0xF7}));
    EXPECT_EQ(pages[0], ExpectedListPage({}));
}

TEST_F(SkipMpfBtss, EverySocketGetsItsOwnListAndStatusPages) {
    TwoPartitions();
    BuildInitialized(237);
    Host().SetSocketActive(2, false);  // a socket out of the job still gets its pages
    const std::vector<std::vector<u32>> bad = {{5}, {}, {12, 300}, {1, 2, 3}};
    EXPECT_FALSE(PowerUp(bad));
    auto window = ImageWindow(0, 1);
    for (u32 page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        const auto pages = skiptest::SocketPages(Scheme(), 0, page, window->info, kPage);
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(pages[s], page < 3 ? ExpectedListPage(bad[s]) : ExpectedStatusPage(u32(bad[s].size())));
        }
    }
    skiptest::ExpectSharedImagePage(Scheme(), 0, 4, window->info, PagePattern(0, 4));
    skiptest::ExpectSharedImagePage(Scheme(), 0, 63, window->info, PagePattern(0, 63));
}

TEST_F(SkipMpfBtss, SelectsBlockZeroAndThePartitionsDataOnly) {
    SetLayout({{0, 9, 4}, {10, 99, 50}});
    BuildInitialized(237);
    std::vector<u32> off;
    for (u32 b = 4; b < 10; ++b) off.push_back(b);
    for (u32 b = 60; b < 1024; ++b) off.push_back(b);
    EXPECT_EQ(Host().BlocksFlagOff(1, 1024), off);
    EXPECT_FALSE(PowerUp({{3}, {}, {}, {}}));
    EXPECT_EQ(Translate(3)[0], 4u);
    EXPECT_EQ(Translate(3)[1], 3u);
    EXPECT_EQ(Translate(10)[0], 10u);
    EXPECT_FALSE(Scheme()->HasSpecialBBmark());
}

TEST_F(SkipMpfBtss, ShortageFailsJustThatSocket) {
    SetLayout({{0, 9, 4}, {10, 19, 8}});
    BuildInitialized(237);
    EXPECT_FALSE(PowerUp({{}, {11, 12, 13}, {}, {}}));
    EXPECT_EQ(EventLogLines("Not enough blocks in partition 1 on DUT3 \n"), 1);
    EXPECT_EQ(Host().FailedMask(), 0x2);
}

TEST_F(SkipMpfBtss, RefusedLayouts) {
    struct Case {
        const char* what;
        std::vector<Partition> rows;
        u32 workSpace;
        u32 code;
        const char* message;
    };
    const Case cases[] = {
        {"no partition at block 0", {{1, 9, 4}}, 0x4200, 552,
         "No partition starts at block 0 for the bad-block list pages."},
        {"an end past the device", {{0, 1025, 4}}, 0x4200, 553, "Partition End Address exceeds device size."},
        {"data past the device", {{0, 9, 4}, {1000, 0xFFFFFFFF, 30}}, 0x4200, 553,
         "Partition Length is invalid value."},
        {"a work buffer one byte short", {{0, 9, 4}}, 0x41FF, 545,
         "Work Space not large enough, check Database !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        SetLayout(c.rows);
        Host().SetWorkSpaceSize(c.workSpace);
        const sim::HostException e = Refused(237);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "..\\BBMgr_Skip_MPF_BTSS");
    }
}

TEST_F(SkipMpfBtss, EveryAttributeIsRequired) {
    TwoPartitions();
    Host().RemoveSetting("QMP Partition 16 Attribute");
    const sim::HostException e = Refused(237);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Missing parameter: QMP Partition 16 Attribute");
}

}  // namespace
