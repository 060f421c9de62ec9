// Scheme 234: the four-byte Hamming check code of its table pages, and
// where a table page keeps those bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BBMgr_MPF_MECC.h"
#include "SchemeFixture.h"

namespace {

typedef std::vector<u8> Bytes;

Bytes Code(const Bytes& page, int offset = 0) {
    Bytes out(4, 0xA5);
    BBMgr_MPF_MECC::ComputeECC_V1(page.data(), out.data(), offset);
    return out;
}

TEST(MpfMeccCode, WorkedVectors) {
    auto with = [](u32 at, u8 value) {
        Bytes b(512, 0);
        b[at] = value;
        return b;
    };
    const struct {
        const char* what;
        Bytes data;
        Bytes code;
    } cases[] = {
        {"zero", Bytes(512, 0), {0xFF, 0xFF, 0xFF, 0xFF}},
        {"erased", Bytes(512, 0xFF), {0xFF, 0xFF, 0xFF, 0xFF}},
        {"byte 0 = 01", with(0, 0x01), {0xFF, 0xFF, 0xF0, 0x00}},
        {"byte 511 = 80", with(511, 0x80), {0xF0, 0x00, 0xFF, 0xFF}},
        {"byte 1 = 04", with(1, 0x04), {0xFF, 0xF5, 0xF0, 0x0A}},
    };
    for (const auto& c : cases) EXPECT_EQ(Code(c.data), c.code) << c.what;
    Bytes page(1056, 0);
    page[528] = 0x01;
    EXPECT_EQ(Code(page, 528), (Bytes{0xFF, 0xFF, 0xF0, 0x00}));
}

class MpfMecc : public bbmtest::SchemeFixture {};

// The table page carries the code's own check bytes, in the first four
// check-byte places of each sector.
TEST_F(MpfMecc, TablePageCarriesTheHammingBytes) {
    SetPartitions({{0, 99, 90}, {900, 1023, 2}});
    Host().SetSetting("BBT Enabled", 0);
    BuildInitialized(234);
    PowerUp({{9}, {}, {}, {}});
    auto window = ImageWindow(0, 1024);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[MAX_SOCKETS] = {};
    Scheme()->PageDataGet(1023, 0, mode, data, window->info);
    ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    const Bytes page(data[0], data[0] + PageBytes());
    EXPECT_EQ(page[2], 0xF3);
    EXPECT_EQ(0, std::memcmp(&page[512], "Bbt0", 4));
    EXPECT_EQ(Bytes(page.begin() + 519, page.begin() + 523), Code(page));
    EXPECT_EQ(Bytes(page.begin() + 523, page.begin() + 528), Bytes(5, 0xFF));
    EXPECT_EQ(Bytes(page.begin() + 1047, page.begin() + 1056), Bytes(9, 0xFF));
}

// The scheme's own name in its search lines; without a table partition
// page 0 of the top blocks is image data and passes without a line.
TEST_F(MpfMecc, OwnSearchLineAndNoPageLineWithoutTable) {
    SetPartitions({{0, 99, 90}, {900, 1023, 2}});
    Host().SetSetting("BBT Enabled", 0);
    BuildInitialized(234);
    Host().ClearEventLog();
    int block = 0, page = 0;
    Scheme()->BB_TableQueryPage(0, block, page);
    EXPECT_EQ(EventLogLines("BBMgr_MPF_MECC- Searching BB-tbl pageindex:#0 Blk#:3fc Psize:800"), 1);

    Host().SetSetting("BBT Enabled", 1);
    BuildInitialized(234);
    PowerUp({{}, {}, {}, {}});
    Host().ClearEventLog();
    auto window = ImageWindow(1023, 1);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[MAX_SOCKETS] = {};
    Scheme()->PageDataGet(1023, 0, mode, data, window->info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_EQ(EventLogLinesWith("PageDataGet"), 0);
}

}  // namespace
