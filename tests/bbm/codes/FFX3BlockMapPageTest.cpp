// The FlashFX 3.0 block map page: the worked header bytes, the parity bits
// and size codes, the map's place and order, and the 16-bit byte exchange.
#include <gtest/gtest.h>

#include <vector>

#include "FFX3BlockMapPage.h"

namespace {

// Builds whole pages, main area plus spare, through FFX3BlockMapPage::Write and compares them byte
// by byte with expected values. Page is the shared path: it takes the fields, a map and a copy
// number and returns the finished buffer. The tests then vary one input at a time, such as the
// copy number, the sizes or the word width, so a mismatch points to that input.
typedef std::vector<u8> Bytes;

Bytes Page(const FFX3BlockMapPage::Fields& f, const std::vector<u32>& map, u32 copy) {
    // The 0x50 fill differs from the 0xFF expected in unused places, so a byte that Write skips is
    // noticed, in the spare area too.
    Bytes page(f.mainBytes + f.spareBytes, 0x50);
    FFX3BlockMapPage::Write(page.data(), f, map.data(), copy);
    return page;
}

const FFX3BlockMapPage::Fields kExample = {1000, 24, 2048 * 64, 2048, 64, 1};

std::vector<u32> ExampleMap() {
    std::vector<u32> map(FFX3BlockMapPage::MapEntries(2048), FFX3BlockMapPage::kFree);
    map[0] = map[1] = FFX3BlockMapPage::kHeader;
    // Entry 3 lies at byte 32 + 4 * 3 = 44 and is stored low byte first, so 0x80000102 appears as
    // 02 01 00 80.
    map[3] = FFX3BlockMapPage::kReplaces | 0x0102;
    return map;
}

TEST(FFX3BlockMapPage, WorkedHeaderBytesAndMap) {
    // The map takes what the 32 header bytes leave, four bytes an entry: (2048 - 32) / 4 = 504.
    EXPECT_EQ(FFX3BlockMapPage::MapEntries(2048), 504u);
    EXPECT_EQ(FFX3BlockMapPage::MapEntries(512), 120u);
    EXPECT_EQ(FFX3BlockMapPage::MapEntries(4096), 1016u);
    const Bytes page = Page(kExample, ExampleMap(), 0);
    const Bytes head = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C, 0xE8, 0x03, 0x00, 0x80, 0x11, 0x80, 0x00, 0x00,
                        0xE8, 0x03, 0x00, 0x80, 0x11, 0x80, 0x00, 0x08, 0xFF, 0xFF, 0x18, 0x80, 0x18, 0x80, 0xFF, 0xFF};
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 32), head);
    EXPECT_EQ(Bytes(page.begin() + 32, page.begin() + 48),
              (Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x01, 0x00, 0x80}));
    for (size_t i = 48; i < page.size(); ++i) ASSERT_EQ(page[i], 0xFF) << i;

    Bytes copy1 = Page(kExample, ExampleMap(), 1);
    EXPECT_EQ(copy1[14], 0xFF);
    EXPECT_EQ(copy1[15], 0xFF);
    // Bytes 14 and 15 are the only ones that may depend on the copy number; once they are cleared,
    // both pages must be equal.
    copy1[14] = copy1[15] = 0;
    EXPECT_EQ(copy1, page);
}

TEST(FFX3BlockMapPage, SizeCodesAndParityBits) {
    // The top bit of a field makes its count of set bits odd. 1000 is 0x3E8 with six set bits, so
    // bit 31 is added; 1001 has seven and stays plain. Block size 0x20000 is stored as its
    // exponent 17, which has two set bits and becomes 0x8011, while 0x4000 is kept as a byte
    // count.
    struct Case {
        u32 blockBytes, mainBytes, users, reserved;
        Bytes at8, at12, at22, at26;
    } cases[] = {
        {0x20000, 2048, 1000, 24, {0xE8, 0x03, 0x00, 0x80}, {0x11, 0x80}, {0x00, 0x08}, {0x18, 0x80}},
        {0x4000, 512, 1001, 7, {0xE9, 0x03, 0x00, 0x00}, {0x00, 0x40}, {0x00, 0x02}, {0x07, 0x00}},
        {0x8000, 512, 0, 0, {0x00, 0x00, 0x00, 0x80}, {0x0F, 0x80}, {0x00, 0x02}, {0x00, 0x80}},
        {0x200000, 4096, 3, 1, {0x03, 0x00, 0x00, 0x80}, {0x15, 0x00}, {0x00, 0x08}, {0x01, 0x00}},
        // 192 KB stays a byte count: the parity covers its 32 bits, 16 are stored.
        {0x30000, 2048, 1, 24, {0x01, 0x00, 0x00, 0x00}, {0x00, 0x80}, {0x00, 0x08}, {0x18, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blockBytes);
        const FFX3BlockMapPage::Fields f = {c.users, c.reserved, c.blockBytes, c.mainBytes, 16, 1};
        const Bytes page = Page(f, std::vector<u32>(FFX3BlockMapPage::MapEntries(c.mainBytes), ~0u), 0);
        EXPECT_EQ(Bytes(page.begin() + 8, page.begin() + 12), c.at8);
        EXPECT_EQ(Bytes(page.begin() + 12, page.begin() + 14), c.at12);
        // The user count and the size code are stored twice, and the second copy must match the
        // first.
        EXPECT_EQ(Bytes(page.begin() + 16, page.begin() + 22), Bytes(page.begin() + 8, page.begin() + 14));
        EXPECT_EQ(Bytes(page.begin() + 22, page.begin() + 24), c.at22);
        EXPECT_EQ(Bytes(page.begin() + 26, page.begin() + 28), c.at26);
    }
}

TEST(FFX3BlockMapPage, SixteenBitPagesExchangeEveryBytePair) {
    FFX3BlockMapPage::Fields f = kExample;
    const Bytes eight = Page(f, ExampleMap(), 0);
    f.bytesPerWord = 2;
    const Bytes sixteen = Page(f, ExampleMap(), 0);
    EXPECT_EQ(Bytes(sixteen.begin(), sixteen.begin() + 8), (Bytes{0xC0, 0xDB, 0x77, 0x95, 0x5C, 0x7A, 0x2C, 0xF7}));
    // i ^ 1 names the other byte of a pair. It stays inside the page because the page length is
    // even.
    for (size_t i = 0; i < eight.size(); ++i) ASSERT_EQ(sixteen[i], eight[i ^ 1]) << i;
}

}  // namespace
