// The shared table formats: the two-bit block map, the 16-bit chunk code of
// table pages, and the boot structure with its sector check bytes, against
// the worked vectors and bit-by-bit computations from their definitions.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "DpsBootStructure.h"
#include "NandEcc1Code.h"
#include "TwoBitBlockMap.h"

namespace {

typedef std::vector<u8> Bytes;

TEST(TwoBitBlockMap, BadBlocksClearTheirPairs) {
    Bytes map(256, 0);
    TwoBitBlockMap bbt(map.data(), 256);
    bbt.Clear();
    EXPECT_TRUE(bbt.MarkBad(1));
    EXPECT_TRUE(bbt.MarkBad(6));
    EXPECT_EQ(map[0], 0xF3);
    EXPECT_EQ(map[1], 0xCF);
    EXPECT_EQ(map[2], 0xFF);
    EXPECT_TRUE(bbt.IsBad(1));
    EXPECT_FALSE(bbt.IsBad(0));
    EXPECT_EQ(TwoBitBlockMap::Bytes(1024), 256u);
    EXPECT_EQ(TwoBitBlockMap::Bytes(1023), 256u);
}

TEST(TwoBitBlockMap, OnlyZeroPairsAreBadAndBlocksPastTheMapAreNotTouched) {
    Bytes map = {0x6C, 0xAA};  // byte 0 pairs from the lowest: 00, 11, 10, 01
    TwoBitBlockMap bbt(map.data(), 2);
    EXPECT_TRUE(bbt.IsBad(0));
    EXPECT_FALSE(bbt.IsBad(1));
    EXPECT_FALSE(bbt.IsBad(2));
    EXPECT_FALSE(bbt.IsBad(3));
    EXPECT_FALSE(bbt.MarkBad(8));
    EXPECT_FALSE(bbt.IsBad(8));
    EXPECT_EQ(map, (Bytes{0x6C, 0xAA}));
}

// Parity of the data bits whose address a = 8 i + j satisfies `select`.
template <class Select>
bool ParityOf(const u8* data, u32 bytes, Select select) {
    bool p = false;
    for (u32 a = 0; a < 8 * bytes; ++a)
        if (select(a)) p ^= (data[a / 8] >> (a % 8)) & 1;
    return p;
}

u16 ReferenceEcc1(const u8* chunk) {
    u32 code = 0;
    for (u32 k = 0; k <= 10; ++k) code |= u32(ParityOf(chunk, 256, [k](u32 a) { return (a >> k) & 1; })) << k;
    code |= u32(ParityOf(chunk, 256, [](u32 a) { return !(a & 1); })) << 12;
    code |= u32(ParityOf(chunk, 256, [](u32 a) { return !(a & 2); })) << 13;
    bool p = (code >> 13) & 1;
    for (u32 k = 1; k <= 10; ++k) p ^= (code >> k) & 1;
    return u16(code | u32(p) << 15);
}

TEST(NandEcc1Code, WorkedVectorsAndTheDefinition) {
    Bytes chunk(256, 0);
    chunk[0] = 'a', chunk[1] = 'b', chunk[2] = 'c';
    u8 stored[2];
    PutNandEcc1Codes(chunk.data(), 1, stored);
    EXPECT_EQ(stored[0], 0x0B);
    EXPECT_EQ(stored[1], 0xB0);
    EXPECT_EQ(NandEcc1Code(Bytes(256, 0).data()), 0);
    EXPECT_EQ(NandEcc1Code(Bytes(256, 0xFF).data()), 0);
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round) {
        for (auto& b : chunk) b = u8(random() >> (round % 8 * 3));
        EXPECT_EQ(NandEcc1Code(chunk.data()), ReferenceEcc1(chunk.data())) << round;
    }
}

// The check bytes from the definition: LP(2j) / LP(2j+1) over address bit
// 3 + j clear / set, CP over bits 0-2; packed, then complemented.
Bytes ReferenceDpsCheck(const u8* sector) {
    auto lp = [&](u32 n) {
        const u32 k = 3 + n / 2;
        const bool set = n & 1;
        return ParityOf(sector, 512, [k, set](u32 a) { return bool((a >> k) & 1) == set; });
    };
    auto cp = [&](u32 n) {
        const u32 k = n / 2;
        const bool set = n & 1;
        return ParityOf(sector, 512, [k, set](u32 a) { return bool((a >> k) & 1) == set; });
    };
    u8 b0 = 0, b1 = 0, b2 = 0;
    for (int i = 0; i < 8; ++i) b0 = u8(b0 << 1 | lp(9 - i)), b1 = u8(b1 << 1 | lp(17 - i));
    b2 = u8(lp(1) << 7 | lp(0) << 6);
    for (int n = 5; n >= 0; --n) b2 |= u8(cp(u32(n)) << n);
    return {u8(~b0), u8(~b1), u8(~b2)};
}

TEST(DpsBootStructure, SectorCheckBytes) {
    Bytes sector(528, 0x55);
    std::memset(sector.data(), 0, 512);
    DpsBootStructure::PutSectorCheckBytes(sector.data());
    EXPECT_EQ(Bytes(sector.begin() + 518, sector.begin() + 521), (Bytes{0xFF, 0xFF, 0xFF}));
    sector[0] = 'a', sector[1] = 'b', sector[2] = 'c';
    DpsBootStructure::PutSectorCheckBytes(sector.data());
    EXPECT_EQ(Bytes(sector.begin() + 518, sector.begin() + 521), (Bytes{0xFF, 0xFF, 0x30}));
    // Only spare bytes 6 to 8 are written.
    EXPECT_EQ(sector[517], 0x55);
    EXPECT_EQ(sector[521], 0x55);
    std::mt19937 random(9);
    for (int round = 0; round < 10; ++round) {
        for (u32 i = 0; i < 512; ++i) sector[i] = u8(random());
        DpsBootStructure::PutSectorCheckBytes(sector.data());
        EXPECT_EQ(Bytes(sector.begin() + 518, sector.begin() + 521), ReferenceDpsCheck(sector.data())) << round;
    }
}

TEST(DpsBootStructure, FieldsSitAtTheirPageBytes) {
    Bytes page(2112, 0);
    DpsBootStructure dps(page.data(), 2112);
    ASSERT_TRUE(dps.Fits());
    dps.SetBootBlock(0x01020304);
    dps.SetBadBlockCount(7);
    dps.SetEntryBlock(8, 0x88);
    dps.SetEntryBlock(9, 0x99);
    EXPECT_EQ((Bytes{page[52], page[53], page[54], page[55]}), (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(page[68], 7);
    EXPECT_EQ(page[104 + 48 * 8], 0x88);  // below the first sector's spare bytes
    EXPECT_EQ(page[120 + 48 * 9], 0x99);  // past them
    page[0] = 0xB1, page[1] = 0xB1, page[2] = 0x0D, page[3] = 0x40;
    EXPECT_TRUE(dps.HasSignature());
    page[3] = 0x41;
    EXPECT_FALSE(dps.HasSignature());
    // A wider gap (538-byte sectors) moves the later entries further.
    DpsBootStructure wide(page.data(), 2112, 26);
    wide.SetEntryBlock(9, 0x42);
    EXPECT_EQ(page[96 + 48 * 9 + 8 + 26], 0x42);
    EXPECT_FALSE(DpsBootStructure(page.data(), 843).Fits());
    EXPECT_TRUE(DpsBootStructure(page.data(), 844).Fits());
}

}  // namespace
