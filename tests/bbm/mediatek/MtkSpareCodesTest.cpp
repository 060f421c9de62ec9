// The MediaTek spare-area codes and layouts: the published vectors, and a
// bit-by-bit computation of the parities from their definition for data the
// vectors do not cover.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "MtkSpareCodes.h"

namespace {

typedef std::vector<u8> Bytes;

// P0(k) / P1(k) straight from the definition: the XOR of the data bits whose
// bit address has bit k clear / set.
struct DirectParity {
    u32 p0 = 0, p1 = 0;
    DirectParity(const u8* data, u32 bytes) {
        for (u32 a = 0; a < 8 * bytes; ++a) {
            if (!((data[a / 8] >> (a % 8)) & 1)) continue;
            for (u32 k = 0; (1u << k) < 8 * bytes; ++k) {
                if ((a >> k) & 1)
                    p1 ^= 1u << k;
                else
                    p0 ^= 1u << k;
            }
        }
    }
};

Bytes OneBit(u32 bytes, u32 byte, u32 bit) {
    Bytes data(bytes, 0);
    data[byte] = u8(1u << bit);
    return data;
}

Bytes Random(u32 bytes, u32 seed) {
    std::mt19937 rng(seed);
    Bytes data(bytes);
    for (auto& b : data) b = u8(rng());
    return data;
}

Bytes Ecc4(const Bytes& d) {
    Bytes out(4);
    MtkSpareCodes::GetECCVal(d.data(), out.data());
    return out;
}
Bytes Ecc3(const Bytes& d) {
    Bytes out(3);
    MtkSpareCodes::make_ecc_256_ECC2(out.data(), d.data());
    return out;
}
Bytes Ecc2(const Bytes& d) {
    Bytes out(2);
    MtkSpareCodes::make_ecc_8_ECC2(out.data(), d.data());
    return out;
}

TEST(MtkSpareCodes, PublishedVectors) {
    EXPECT_EQ(Ecc4(Bytes(512, 0x00)), (Bytes{0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Ecc4(Bytes(512, 0xFF)), (Bytes{0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Ecc4(OneBit(512, 0, 0)), (Bytes{0xFF, 0x0F, 0x00, 0x00}));

    EXPECT_EQ(Ecc3(Bytes(256, 0x00)), (Bytes{0x7F, 0xF7, 0xFF}));
    EXPECT_EQ(Ecc3(Bytes(256, 0xFF)), (Bytes{0x7F, 0xF7, 0xFF}));
    EXPECT_EQ(Ecc3(OneBit(256, 0, 0)), (Bytes{0x00, 0x07, 0xFF}));

    EXPECT_EQ(Ecc2(Bytes(8, 0x00)), (Bytes{0x7F, 0x7F}));
    EXPECT_EQ(Ecc2(Bytes(8, 0xFF)), (Bytes{0x7F, 0x7F}));
    EXPECT_EQ(Ecc2(OneBit(8, 0, 0)), (Bytes{0x00, 0x7F}));
    EXPECT_EQ(Ecc2(Bytes{0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68}), (Bytes{0x1B, 0x64}));
}

TEST(MtkSpareCodes, CodesMatchTheDefinitionBitForBit) {
    for (u32 seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        Bytes d512 = Random(512, seed);
        DirectParity r512(d512.data(), 512);
        EXPECT_EQ(Ecc4(d512), (Bytes{u8(r512.p0), u8(r512.p0 >> 8 & 0xF), u8(r512.p1), u8(r512.p1 >> 8 & 0xF)}));

        Bytes d256 = Random(256, seed + 100);
        DirectParity r256(d256.data(), 256);
        u32 v = (~r256.p0 & 0x7FF) << 12 | (~r256.p1 & 0x7FF);
        EXPECT_EQ(Ecc3(d256), (Bytes{u8(v >> 16), u8(v >> 8), u8(v)}));

        Bytes d8 = Random(8, seed + 200);
        DirectParity r8(d8.data(), 8);
        u32 ones = 0;
        for (u8 b : d8) ones += u32(__builtin_popcount(b));
        EXPECT_EQ(Ecc2(d8), (Bytes{u8((ones % 2 ? 0 : 0x40) | (~r8.p0 & 0x3F)), u8(0x40 | (~r8.p1 & 0x3F))}));
    }
}

// A page buffer (main then spare) of random bytes, and what a layout must
// leave of it.
struct PageCase {
    MtkSpareCodes::PageShape shape;
    Bytes page;
    Bytes before;
    explicit PageCase(MtkSpareCodes::PageShape s) : shape(s), page(Random(s.mainBytes + s.spareBytes, 7)), before(page) {}
    u8* Main() { return page.data(); }
    u8* Spare() { return page.data() + shape.mainBytes; }
    Bytes SpareAt(u32 at, u32 n) const {
        return Bytes(page.begin() + shape.mainBytes + at, page.begin() + shape.mainBytes + at + n);
    }
    Bytes SectorEcc4(u32 i) const { return Ecc4(Bytes(page.begin() + 512 * i, page.begin() + 512 * i + 512)); }
    Bytes HalfEcc3(u32 half) const { return Ecc3(Bytes(page.begin() + 256 * half, page.begin() + 256 * half + 256)); }
    // The spare bytes the layout may change; the rest must be as before.
    void ExpectOnlyChanged(std::vector<std::pair<u32, u32>> ranges) const {
        for (u32 i = 0; i < page.size(); ++i) {
            bool named = false;
            for (auto r : ranges) named |= i >= shape.mainBytes + r.first && i < shape.mainBytes + r.second;
            if (!named) {
                ASSERT_EQ(page[i], before[i]) << "byte " << i;
            }
        }
    }
    u16 Sum(u32 words) const {
        u32 sum = 0;
        for (u32 w = 0; w < words; ++w)
            sum += u32(page[shape.mainBytes + 2 * w]) | u32(page[shape.mainBytes + 2 * w + 1]) << 8;
        return u16(sum);
    }
};

const MtkSpareCodes::PageShape kLarge{2048, 2048, 64};
const MtkSpareCodes::PageShape kSmall{512, 512, 16};

Bytes Le(u32 v, u32 n) {
    Bytes b;
    for (u32 i = 0; i < n; ++i) b.push_back(u8(v >> 8 * i));
    return b;
}

TEST(MtkSpareLayout1, NormalPageCodesFourSectorsAndSumsTheSpareArea) {
    PageCase c(kLarge);
    MtkSpareCodes::SetSpareAreaValues(c.shape, c.Main(), c.Spare(), false, 0x12345678);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(c.SpareAt(44 + 4 * i, 4), c.SectorEcc4(i)) << i;
    // The sum covers the codes just written and the image's bytes, not itself.
    EXPECT_EQ(c.SpareAt(62, 2), Le(c.Sum(31), 2));
    c.ExpectOnlyChanged({{44, 60}, {62, 64}});
}

TEST(MtkSpareLayout1, PatternPageCarriesTheValueAndTwoCodes) {
    PageCase c(kLarge);
    MtkSpareCodes::SetSpareAreaValues(c.shape, c.Main(), c.Spare(), true, 13);
    EXPECT_EQ(c.SpareAt(4, 4), Le(13, 4));
    EXPECT_EQ(c.SpareAt(8, 4), c.SectorEcc4(0));
    EXPECT_EQ(c.SpareAt(24, 4), c.SectorEcc4(1));
    c.ExpectOnlyChanged({{4, 12}, {24, 28}});
}

TEST(MtkSpareLayout1, SmallPage) {
    PageCase normal(kSmall);
    MtkSpareCodes::SetSpareAreaValues(normal.shape, normal.Main(), normal.Spare(), false, 99);
    EXPECT_EQ(normal.SpareAt(8, 4), normal.SectorEcc4(0));
    EXPECT_EQ(normal.SpareAt(14, 2), Le(normal.Sum(7), 2));
    normal.ExpectOnlyChanged({{8, 12}, {14, 16}});

    PageCase pattern(kSmall);
    MtkSpareCodes::SetSpareAreaValues(pattern.shape, pattern.Main(), pattern.Spare(), true, 99);
    EXPECT_EQ(pattern.SpareAt(0, 4), pattern.SectorEcc4(0));
    EXPECT_EQ(pattern.SpareAt(12, 4), Le(99, 4));
    pattern.ExpectOnlyChanged({{0, 4}, {12, 16}});
}

TEST(MtkSpareLayout2, NormalPageCodesEveryHalfSectorAndIgnoresTheValue) {
    PageCase c(kLarge);
    MtkSpareCodes::SetSpareAreaValues_Ver2(c.shape, c.Main(), c.Spare(), false);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(c.SpareAt(8 + 16 * i, 3), c.HalfEcc3(2 * i)) << i;
        EXPECT_EQ(c.SpareAt(11 + 16 * i, 3), c.HalfEcc3(2 * i + 1)) << i;
    }
    c.ExpectOnlyChanged({{8, 14}, {24, 30}, {40, 46}, {56, 62}});
}

TEST(MtkSpareLayout2, PatternPageAddsTheEightByteCodes) {
    PageCase c(kLarge);
    MtkSpareCodes::SetSpareAreaValues_Ver2(c.shape, c.Main(), c.Spare(), true);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(c.SpareAt(8 + 16 * i, 3), c.HalfEcc3(2 * i));
        EXPECT_EQ(c.SpareAt(11 + 16 * i, 3), c.HalfEcc3(2 * i + 1));
        EXPECT_EQ(c.SpareAt(14 + 16 * i, 2), Ecc2(c.SpareAt(16 * i, 8)));
    }
    c.ExpectOnlyChanged({{8, 16}, {24, 32}});
}

TEST(MtkTrainingTableCode, TwoWordsPerQuarterKilobyteSector) {
    PageCase c(kLarge);
    MtkSpareCodes::UpdateECCLargeBlk(c.Main(), c.Spare());
    for (u32 sector = 0; sector < 8; ++sector) {
        SCOPED_TRACE(sector);
        DirectParity r(c.page.data() + 256 * sector, 256);
        const u32 at = 8 + 16 * (sector / 2) + 4 * (sector % 2);
        EXPECT_EQ(c.SpareAt(at, 4), (Bytes{u8(r.p1), u8(r.p1 >> 8 & 7), u8(r.p0), u8(r.p0 >> 8 & 7)}));
    }
    c.ExpectOnlyChanged({{8, 16}, {24, 32}, {40, 48}, {56, 64}});
    // A single set bit 0 of byte 0: every P0 is 1, every P1 0.
    Bytes one = OneBit(2048 + 64, 0, 0);
    MtkSpareCodes::UpdateECCLargeBlk(one.data(), one.data() + 2048);
    EXPECT_EQ(Bytes(one.begin() + 2056, one.begin() + 2060), (Bytes{0x00, 0x00, 0xFF, 0x07}));
}

TEST(MtkSpareLayouts, FitOnlyPagesWithRoomForTheirBytes) {
    EXPECT_TRUE(MtkSpareCodes::Fits(kLarge));
    EXPECT_TRUE(MtkSpareCodes::Fits(kSmall));
    EXPECT_TRUE(MtkSpareCodes::Fits({2048, 4096, 128}));  // 16-bit words
    EXPECT_FALSE(MtkSpareCodes::Fits({2048, 2048, 32}));
    EXPECT_FALSE(MtkSpareCodes::Fits({256, 256, 8}));
    EXPECT_FALSE(MtkSpareCodes::Fits({512, 512, 8}));
}

}  // namespace
