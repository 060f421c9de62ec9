// Scheme 39: the skip layout with each socket's bad-block list as page 15 of
// logical block 0, its CRC in the spare area, and a socket with more than
// two bad blocks among blocks 0-3 failed.
#include <gtest/gtest.h>

#include <vector>

#include "SchemeFixture.h"
#include "SocketPages.h"

namespace {

using skiptest::Bytes;

constexpr u32 kId = 39;

// The list page's CRC as its format states it: an MSB-first table of
// 0x04C11DB7, the register loaded with the first four bytes and inverted,
// then each further byte shifted in, and the result inverted.
u32 ShiftInCrc(const u8* bytes, u32 length) {
    u32 table[256];
    for (u32 i = 0; i < 256; ++i) {
        u32 entry = i << 24;
        for (int k = 0; k < 8; ++k) entry = (entry & 0x80000000u) ? (entry << 1) ^ 0x04C11DB7u : entry << 1;
        table[i] = entry;
    }
    u32 reg = ~(u32(bytes[0]) << 24 | u32(bytes[1]) << 16 | u32(bytes[2]) << 8 | bytes[3]);
    for (u32 i = 4; i < length; ++i) reg = ((reg << 8) | bytes[i]) ^ table[reg >> 24];
    return ~reg;
}

Bytes ExpectedListPage(const std::vector<u32>& bad, u32 mainBytes, u32 pageBytes, u32 crcAt) {
    Bytes page(pageBytes, 0xFF);
    auto put = [&](u32 at, u32 v, bool big) {
        for (u32 i = 0; i < 4; ++i) page[at + i] = u8(big ? v >> (24 - 8 * i) : v >> (8 * i));
    };
    put(0, 0xCEFAADBA, true);
    put(4, u32(bad.size()), false);
    for (size_t k = 0; k < bad.size(); ++k) put(u32(8 + 4 * k), bad[k], false);
    put(u32(8 + 4 * bad.size()), 0xAFDEFECA, true);
    put(crcAt, ShiftInCrc(page.data(), mainBytes), false);
    return page;
}

class SkipPalmOne : public bbmtest::SchemeFixture {};

TEST_F(SkipPalmOne, ListPages) {
    BadBlockMgr* scheme = BuildInitialized(kId);
    EXPECT_EQ(scheme->m_bb_mark_offset, 0u);
    ASSERT_FALSE(PowerUp({{}, {5, 300, 1000}}));
    auto window = ImageWindow(0, 1);
    const auto pages = skiptest::SocketPages(scheme, 0, 15, window->info, 2112);
    const Bytes empty = ExpectedListPage({}, 2048, 2112, 2049);
    EXPECT_EQ(Bytes(empty.begin(), empty.begin() + 13),
              (Bytes{0xCE, 0xFA, 0xAD, 0xBA, 0, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA, 0xFF}));
    EXPECT_EQ(pages[0], empty);
    EXPECT_EQ(pages[1], ExpectedListPage({5, 300, 1000}, 2048, 2112, 2049));
    EXPECT_EQ(pages[1][2048], 0xFF);
    // Other pages are the image's.
    skiptest::ExpectSharedImagePage(scheme, 0, 14, window->info, PagePattern(0, 14));
    skiptest::ExpectSharedImagePage(scheme, 0, 16, window->info, PagePattern(0, 16));
}

TEST_F(SkipPalmOne, SmallPageDevice) {
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    geometry.pagesPerBlock = 32;
    BadBlockMgr* scheme = BuildInitialized(kId);
    EXPECT_EQ(scheme->m_bb_mark_offset, 5u);
    ASSERT_FALSE(PowerUp({{7}}));
    auto window = ImageWindow(0, 1);
    const auto pages = skiptest::SocketPages(scheme, 0, 15, window->info, 528);
    EXPECT_EQ(pages[0], ExpectedListPage({7}, 512, 528, 512));
}

TEST_F(SkipPalmOne, EarlyBadBlocksFailTheSocket) {
    struct Case {
        const char* what;
        std::vector<u32> bad;
        int lines;
    } cases[] = {
        {"two early bad blocks", {1, 3, 40}, 0},
        {"three early bad blocks", {1, 2, 3}, 1},
        {"blocks 0-3", {0, 1, 2, 3}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().ResetSockets();
        Host().ClearEventLog();
        BuildInitialized(kId);
        PowerUp({{}, {}, c.bad});
        EXPECT_EQ(EventLogLines("Too many early bad blocks on Skt2"), c.lines);
        EXPECT_EQ((Host().FailedMask() >> 2) & 1, c.lines > 0 || c.bad[0] == 0 ? 1 : 0);
        EXPECT_EQ(Host().FailedMask() & 0xB, 0);
    }
}

TEST_F(SkipPalmOne, TranslationEndCheck) {
    BuildInitialized(kId);
    ASSERT_FALSE(PowerUp({{}, {}, {}, {3, 4}}));
    EXPECT_EQ(Translate(3), (std::array<u32, 4>{3, 3, 3, 5}));
    const sim::HostException e = Raised([&] { Translate(1022); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(e.file, "..\\BBMgr_Skip_PalmOne");
}

TEST_F(SkipPalmOne, Refusals) {
    geometry.pagesPerBlock = 8;
    sim::HostException e = Raised([&] { BuildInitialized(kId); });
    EXPECT_EQ(e.code, 552u);
    geometry.pagesPerBlock = 64;
    Host().SetMemAllocFailAt(1);
    e = Raised([&] { BuildInitialized(kId); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.file, "..\\BBMgr_Skip_PalmOne");
}

}  // namespace
