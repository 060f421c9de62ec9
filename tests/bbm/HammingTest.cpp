// The shared Hamming codes against the worked vectors and against a
// bit-by-bit computation of the parities from their definition.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "NandHammingEcc.h"

namespace {

typedef std::array<u8, 3> Code;

Code Gen3(const std::vector<u8>& data, bool invert) {
    EccGen3(data.data(), invert);
    return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

Code Make512(std::vector<u8> data) {
    make_ecc_512(data.data());
    return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

std::vector<u8> OnlyByte(u32 index, u8 value) {
    std::vector<u8> data(512, 0);
    data[index] = value;
    return data;
}

// The parities straight from their definition: P0(k) / P1(k) is the XOR of
// the data bits whose bit address has bit k clear / set; then the three-byte
// packing of the code, bit by bit.
Code ReferenceGen3(const std::vector<u8>& data, bool invert) {
    bool p0[12] = {}, p1[12] = {};
    for (u32 a = 0; a < 512 * 8; ++a) {
        bool bit = (data[a / 8] >> (a % 8)) & 1;
        for (u32 k = 0; k < 12; ++k) ((a >> k) & 1 ? p1 : p0)[k] ^= bit;
    }
    auto lp = [&](u32 n) { return (n & 1) ? p1[3 + n / 2] : p0[3 + n / 2]; };
    auto cp = [&](u32 n) { return (n & 1) ? p1[n / 2] : p0[n / 2]; };
    Code code{};
    for (u32 n = 0; n < 8; ++n) {
        code[0] |= u8(lp(n) << n);
        code[1] |= u8(lp(8 + n) << n);
    }
    code[2] = u8(cp(5) << 7 | cp(4) << 6 | cp(3) << 5 | cp(2) << 4 | cp(1) << 3 | cp(0) << 2 | lp(17) << 1 | lp(16));
    if (invert)
        for (u8& b : code) b = u8(~b);
    return code;
}

std::vector<u8> RandomSector(u32 seed) {
    std::mt19937 rng(seed);
    std::vector<u8> data(512);
    for (u8& b : data) b = u8(rng());
    return data;
}

TEST(Hamming, EccGen3MatchesTheWorkedVectors) {
    std::vector<u8> counting(512);
    for (u32 i = 0; i < 512; ++i) counting[i] = u8(i);
    struct Case {
        const char* what;
        std::vector<u8> data;
        bool invert;
        Code expect;
    };
    const Case cases[] = {
        {"all zero", std::vector<u8>(512, 0), false, {0x00, 0x00, 0x00}},
        {"all zero, inverted", std::vector<u8>(512, 0), true, {0xFF, 0xFF, 0xFF}},
        {"all ones", std::vector<u8>(512, 0xFF), false, {0x00, 0x00, 0x00}},
        {"bytes 0-255 twice", counting, false, {0x00, 0x00, 0x00}},
        {"only bit 0 of byte 0", OnlyByte(0, 0x01), false, {0x55, 0x55, 0x55}},
        {"only bit 7 of byte 0", OnlyByte(0, 0x80), false, {0x55, 0x55, 0xA9}},
        {"only bit 7 of byte 511", OnlyByte(511, 0x80), false, {0xAA, 0xAA, 0xAA}},
        {"only bit 7 of byte 511, inverted", OnlyByte(511, 0x80), true, {0x55, 0x55, 0x55}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Gen3(c.data, c.invert), c.expect);
    }
}

TEST(Hamming, EccGen3AgreesWithTheDefinitionOnRandomSectors) {
    for (u32 seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<u8> data = RandomSector(seed);
        EXPECT_EQ(Gen3(data, false), ReferenceGen3(data, false));
        EXPECT_EQ(Gen3(data, true), ReferenceGen3(data, true));
    }
}

TEST(Hamming, OneFlippedBitFlipsOneParityOfEachPair) {
    std::vector<u8> data = RandomSector(7);
    Code before = Gen3(data, false);
    for (u32 address : {0u, 1u, 9u, 1234u, 4095u}) {
        SCOPED_TRACE(address);
        std::vector<u8> flipped = data;
        flipped[address / 8] ^= u8(1u << (address % 8));
        Code after = Gen3(flipped, false);
        int changed = 0;
        for (int i = 0; i < 3; ++i) changed += __builtin_popcount(unsigned(before[i] ^ after[i]));
        EXPECT_EQ(changed, 12);  // 12 parity pairs over a 512-byte sector
    }
}

TEST(Hamming, MakeEcc512ReadsBigEndianWords) {
    EXPECT_EQ(Make512(OnlyByte(0, 0x01)), (Code{0x5A, 0x55, 0x55}));  // taken as byte 3
    EXPECT_EQ(Make512(OnlyByte(3, 0x01)), (Code{0x55, 0x55, 0x55}));
    std::vector<u8> data = RandomSector(3), reversed(512);
    for (u32 i = 0; i < 512; ++i) reversed[i] = data[(i & ~3u) + 3 - (i & 3u)];
    EXPECT_EQ(Make512(data), ReferenceGen3(reversed, false));
}

TEST(Hamming, EccGenSWritesThreeInvertedBytesOnly) {
    std::vector<u8> data = RandomSector(11);
    u8 out[4] = {0, 0, 0, 0x5C};
    EccGen_S(data.data(), out);
    Code expect = ReferenceGen3(data, true);
    EXPECT_EQ((Code{out[0], out[1], out[2]}), expect);
    EXPECT_EQ(out[3], 0x5C);
}

TEST(Hamming, ByteParityTableFollowsItsBitDefinitions) {
    auto parity = [](u32 v, u32 mask) { return __builtin_popcount(v & mask) & 1; };
    for (u32 v = 0; v < 256; ++v) {
        u32 expect = parity(v, 0xFF) | parity(v, 0x55) << 2 | parity(v, 0xAA) << 3 | parity(v, 0x33) << 4 |
                     parity(v, 0xCC) << 5 | parity(v, 0x0F) << 6 | parity(v, 0xF0) << 7;
        EXPECT_EQ(ByteParityTable[v], expect) << v;
    }
}

TEST(Hamming, YaffsCodeOfZeroHalves) {
    std::vector<u8> zero(256, 0);
    u8 out[16];
    yaffs_ECCCalculate(zero.data(), zero.data(), out);
    const u8 expect[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], expect[i]) << i;
}

TEST(Hamming, YaffsCodeOfOneSetBitInEachHalf) {
    // Half A: byte 0 = 0x01 (column entry 0x55, lp 0, lpp 255).
    // Half B: byte 255 = 0x80 (column entry 0xA9, lp 255, lpp 0).
    std::vector<u8> a(256, 0), b(256, 0);
    a[0] = 0x01;
    b[255] = 0x80;
    u8 out[16];
    yaffs_ECCCalculate(a.data(), b.data(), out);
    // out[8]  = lppA4 lppB4 lppA3 lppB3 lppA2 lppB2 lppA1 lppB1 = 1010 1010
    // out[9]  = lppA0 lppB0 colA6 colB6 colA4 colB4 colA2 colB2 = 1010 1010
    // out[10] = lpA1 lpB1 lpA0 lpB0 colA7 colB7 colA5 colB5     = 0101 0101
    // out[11] = colA3 colB3 lppA7 lppB7 lppA6 lppB6 lppA5 lppB5 = 0110 1010
    // out[12] = 0000 lpA7 lpB7 lpA6 lpB6                         = 0000 0101
    // out[13] = lpA5 lpB5 lpA4 lpB4 lpA3 lpB3 lpA2 lpB2         = 0101 0101
    const u8 expect[6] = {0xAA, 0xAA, 0x55, 0x6A, 0x05, 0x55};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[8 + i], expect[i]) << 8 + i;
}

TEST(Hamming, StreamSplitSeparatesOddAndEvenBits) {
    // Word 0 = 0xAAAA (all odd bits), word 1 = 0x5555 (all even bits),
    // word 2 = 0x8001: bit 15 is the first odd bit, bit 0 the last even one.
    std::vector<u8> bytes(512, 0);
    const u16 words[3] = {0xAAAA, 0x5555, 0x8001};
    for (int i = 0; i < 3; ++i) {
        bytes[2 * i] = u8(words[i]);
        bytes[2 * i + 1] = u8(words[i] >> 8);
    }
    std::vector<u16> buffer(256);
    std::memcpy(buffer.data(), bytes.data(), 512);
    u8 odd[256], even[256];
    stream_split(buffer.data(), odd, even);
    EXPECT_EQ(odd[0], 0xFF);
    EXPECT_EQ(even[0], 0x00);
    EXPECT_EQ(odd[1], 0x00);
    EXPECT_EQ(even[1], 0xFF);
    EXPECT_EQ(odd[2], 0x80);
    EXPECT_EQ(even[2], 0x01);
}

}  // namespace
