// The table page's 4-bit BCH code against its worked vectors, and the
// Linux-style table format's places and patterns.
#include <gtest/gtest.h>

#include <vector>

#include "Bch4BitsM13.h"
#include "LinBBT.h"

namespace {

typedef std::vector<u8> Bytes;

TEST(Bch4BitsM13, GeneratorIsThePublishedOne) {
    EXPECT_EQ(kBchGf13AltT4.degree, 52u);
}

TEST(Bch4BitsM13, WorkedVectors) {
    Bytes last(512, 0);
    last[511] = 0x01;
    const struct {
        Bytes data;
        Bytes ecc;
    } cases[] = {
        {Bytes(512, 0x00), Bytes(8, 0x00)},
        {Bytes(512, 0xFF), {0xE6, 0xAB, 0xA8, 0xAE, 0x6F, 0x98, 0x90, 0x00}},
        {last, {0x38, 0x1A, 0x10, 0xBD, 0xA2, 0xD8, 0xF0, 0x00}},
    };
    for (const auto& c : cases) {
        Bytes ecc(8, 0xA5);
        ASSERT_TRUE(BCH_4bits_m13(c.data.data(), ecc.data(), 512, 8));
        EXPECT_EQ(ecc, c.ecc);
    }
}

TEST(Bch4BitsM13, RefusesParityTooShortForTheRemainder) {
    const Bytes data(512, 0xFF);
    Bytes ecc(8, 0xA5);
    EXPECT_FALSE(BCH_4bits_m13(data.data(), ecc.data(), 512, 6));
    EXPECT_EQ(ecc, Bytes(8, 0xA5));
}

TEST(LinBBT, PlacesMapPatternAndVersion) {
    Bytes page(2112, 0x00);
    const LinBBT::Layout layout{2112, 0, 2048, 2104, 2108};
    ASSERT_TRUE(LinBBT::Fits(layout, 1024));
    LinBBT table(page.data(), layout);
    table.ClearMap();
    table.Map().MarkBad(5);
    table.Map().MarkBad(1023);
    table.PutPattern(LinBBT::kMirror);
    table.SetVersion(7);
    EXPECT_EQ(page[1], 0xF3);    // block 5: byte 1, pair 1
    EXPECT_EQ(page[255], 0x3F);  // block 1023: byte 255, pair 3
    EXPECT_EQ(page[2047], 0xFF);
    EXPECT_EQ(Bytes(page.begin() + 2104, page.begin() + 2108), (Bytes{0x31, 0x74, 0x62, 0x42}));
    EXPECT_EQ(page[2108], 7);
    EXPECT_EQ(table.FoundPattern(), LinBBT::kMirror);
    table.PutPattern(LinBBT::kMain);
    EXPECT_EQ(Bytes(page.begin() + 2104, page.begin() + 2108), (Bytes{0x42, 0x62, 0x74, 0x30}));
    page[2107] = 0x31;
    EXPECT_EQ(table.FoundPattern(), LinBBT::kNone);
}

TEST(LinBBT, RefusesPlacesOutsideThePage) {
    const struct {
        LinBBT::Layout layout;
        u32 blocks;
        bool fits;
    } cases[] = {
        {{2112, 0, 2048, 2104, 2108}, 8192, true},
        {{2112, 0, 2048, 2104, 2108}, 8193, false},
        {{2112, 0, 2048, 2109, 2108}, 1024, false},
        {{2112, 0, 2048, 2104, 2112}, 1024, false},
        {{2112, 100, 2048, 0, 1}, 1024, false},
    };
    for (const auto& c : cases) EXPECT_EQ(LinBBT::Fits(c.layout, c.blocks), c.fits);
}

}  // namespace
