// The shared Hamming codes against the worked vectors, against a bit-by-bit
// computation of the parities from their definition, and against the
// byte-wise form the word-wise code replaced (kept here as the oracle of the
// parities); the two-half code against its fields computed bit by bit.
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

// ---- the byte-wise form (the oracle) -------------------------------------------
// The code as it was before it became word-wise: a byte loop with a branch on
// each byte's parity. Every packing is checked against it.
namespace bytewise {

bool Parity8(u32 v) { return __builtin_popcount(v & 0xFF) & 1; }

struct Parities {
    u32 p0 = 0, p1 = 0;
    bool P0(u32 k) const { return (p0 >> k) & 1; }
    bool P1(u32 k) const { return (p1 >> k) & 1; }
    bool CP(u32 n) const { return (n & 1) ? P1(n / 2) : P0(n / 2); }
    bool LP(u32 n) const { return (n & 1) ? P1(3 + n / 2) : P0(3 + n / 2); }
};

Parities Hamming(const u8* data, u32 bytes, u32 indexXor = 0) {
    static const u8 kColumnHalf1[3] = {0xAA, 0xCC, 0xF0};
    Parities p;
    u32 column = 0, oddLines = 0, evenLines = 0;
    for (u32 i = 0; i < bytes; ++i) {
        u8 v = data[i ^ indexXor];
        column ^= v;
        if (Parity8(v)) {
            oddLines ^= i;
            evenLines ^= ~i;
        }
    }
    for (u32 k = 0; k < 3; ++k) {
        p.p1 |= u32(Parity8(column & kColumnHalf1[k])) << k;
        p.p0 |= u32(Parity8(column & (0xFFu ^ kColumnHalf1[k]))) << k;
    }
    u32 indexBits = 0;
    while ((1u << indexBits) < bytes) ++indexBits;
    u32 indexMask = (1u << indexBits) - 1;
    p.p1 |= (oddLines & indexMask) << 3;
    p.p0 |= (evenLines & indexMask) << 3;
    return p;
}

Code Pack3(const Parities& p, bool invert) {
    u8 b0 = 0, b1 = 0;
    for (u32 n = 0; n < 8; ++n) {
        b0 |= u8(p.LP(n) << n);
        b1 |= u8(p.LP(8 + n) << n);
    }
    u8 b2 = u8(p.CP(5) << 7 | p.CP(4) << 6 | p.CP(3) << 5 | p.CP(2) << 4 | p.CP(1) << 3 | p.CP(0) << 2 |
               p.LP(17) << 1 | p.LP(16));
    u8 flip = invert ? 0xFF : 0x00;
    return {u8(b0 ^ flip), u8(b1 ^ flip), u8(b2 ^ flip)};
}

bool Bit(u32 value, u32 k) { return (value >> k) & 1; }

void StreamSplit(const u8* bytes, u8* odd, u8* even) {
    for (u32 i = 0; i < 256; ++i) {
        u32 w = u32(bytes[2 * i]) | u32(bytes[2 * i + 1]) << 8;
        u8 o = 0, e = 0;
        for (int bit = 7; bit >= 0; --bit) {
            o = u8(o << 1 | Bit(w, 2 * bit + 1));
            e = u8(e << 1 | Bit(w, 2 * bit));
        }
        odd[i] = o;
        even[i] = e;
    }
}

}  // namespace bytewise

// The two-half code bit by bit from its definition, with no parity table:
// each field is the XOR of the data bits it covers. Column fields cover the
// bits of a byte mask in every byte; lp(k) the bits of the bytes whose index
// has bit k set, lpp(k) those whose index has it clear. Bytes 8-13 hold the
// fields in the order below, each as a pair (half A, then half B), most
// significant bit first; bytes 0-7, 14 and 15 are 0xFF.
struct YaffsField {
    enum Kind { Column, Lp, Lpp, Zero } kind;
    u32 arg;  // Column: the byte mask; Lp, Lpp: the index bit
};
const YaffsField kYaffsOrder[] = {
    {YaffsField::Lpp, 4},       {YaffsField::Lpp, 3},       {YaffsField::Lpp, 2},       {YaffsField::Lpp, 1},
    {YaffsField::Lpp, 0},       {YaffsField::Column, 0x0F}, {YaffsField::Column, 0x33}, {YaffsField::Column, 0x55},
    {YaffsField::Lp, 1},        {YaffsField::Lp, 0},        {YaffsField::Column, 0xF0}, {YaffsField::Column, 0xCC},
    {YaffsField::Column, 0xAA}, {YaffsField::Lpp, 7},       {YaffsField::Lpp, 6},       {YaffsField::Lpp, 5},
    {YaffsField::Zero, 0},      {YaffsField::Zero, 0},      {YaffsField::Lp, 7},        {YaffsField::Lp, 6},
    {YaffsField::Lp, 5},        {YaffsField::Lp, 4},        {YaffsField::Lp, 3},        {YaffsField::Lp, 2},
};

bool YaffsFieldOf(const u8* half, const YaffsField& field) {
    bool parity = false;
    for (u32 i = 0; i < 256; ++i) {
        for (u32 bit = 0; bit < 8; ++bit) {
            bool covered = false;
            switch (field.kind) {
                case YaffsField::Column: covered = (field.arg >> bit) & 1; break;
                case YaffsField::Lp: covered = (i >> field.arg) & 1; break;
                case YaffsField::Lpp: covered = !((i >> field.arg) & 1); break;
                case YaffsField::Zero: break;
            }
            if (covered) parity ^= (half[i] >> bit) & 1;
        }
    }
    return parity;
}

void ReferenceYaffs(const u8* a, const u8* b, u8* out) {
    std::memset(out, 0xFF, 16);
    std::memset(out + 8, 0, 6);
    u32 position = 0;  // bit position in bytes 8-13, most significant first
    for (const YaffsField& field : kYaffsOrder) {
        for (const u8* half : {a, b}) {
            if (YaffsFieldOf(half, field)) out[8 + position / 8] |= u8(0x80 >> (position % 8));
            ++position;
        }
    }
}

// Random sectors, and sectors with few bits set or few bits clear, where the
// parities are most lopsided.
std::vector<u8> OracleSector(u32 seed, u32 bytes) {
    std::mt19937 rng(seed);
    std::vector<u8> data(bytes);
    const u32 kind = seed % 3;
    for (u8& b : data) {
        b = u8(rng());
        if (kind == 1) b = (rng() % 64) ? 0x00 : u8(1u << (rng() % 8));
        if (kind == 2) b = (rng() % 64) ? 0xFF : u8(~(1u << (rng() % 8)));
    }
    return data;
}

TEST(HammingOracle, ParitiesMatchTheByteWiseFormForEverySizeAndOrder) {
    for (u32 bytes : {256u, 512u, 1u, 7u, 63u, 64u, 65u, 100u, 200u, 320u, 448u, 511u, 1024u, 2048u}) {
        for (u32 indexXor : {0u, 3u}) {
            if (indexXor && bytes % 4) continue;  // the reversed groups need whole groups
            for (u32 seed = 1; seed <= 30; ++seed) {
                SCOPED_TRACE(testing::Message() << bytes << " bytes, xor " << indexXor << ", seed " << seed);
                std::vector<u8> data = OracleSector(seed * 7919 + bytes, bytes);
                const NandHammingEcc code(data.data(), bytes, indexXor);
                const bytewise::Parities expect = bytewise::Hamming(data.data(), bytes, indexXor);
                for (u32 k = 0; k < 24; ++k) {
                    EXPECT_EQ(code.P0(k), expect.P0(k)) << "P0(" << k << ")";
                    EXPECT_EQ(code.P1(k), expect.P1(k)) << "P1(" << k << ")";
                }
            }
        }
    }
}

TEST(HammingOracle, PackingsMatchTheByteWiseFormOnRandomSectors) {
    for (u32 seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<u8> data = OracleSector(seed, 512);
        const bytewise::Parities plain = bytewise::Hamming(data.data(), 512);
        EXPECT_EQ(Gen3(data, false), bytewise::Pack3(plain, false));
        EXPECT_EQ(Gen3(data, true), bytewise::Pack3(plain, true));
        EXPECT_EQ(Make512(data), bytewise::Pack3(bytewise::Hamming(data.data(), 512, 3), false));
        u8 out[4] = {0, 0, 0, 0xA5};
        EccGen_S(data.data(), out);
        EXPECT_EQ((Code{out[0], out[1], out[2]}), bytewise::Pack3(plain, true));
        EXPECT_EQ(out[3], 0xA5);
        for (bool invert : {false, true}) {
            u8 small[3];
            NandHammingEcc(data.data(), 256).Pack3(small, invert);
            EXPECT_EQ((Code{small[0], small[1], small[2]}), bytewise::Pack3(bytewise::Hamming(data.data(), 256), invert));
        }
    }
}

TEST(HammingOracle, YaffsAndStreamSplitMatchTheirDefinitions) {
    for (u32 seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<u8> data = OracleSector(seed, 512);
        u8 got[16], expect[16];
        yaffs_ECCCalculate(data.data(), data.data() + 256, got);
        ReferenceYaffs(data.data(), data.data() + 256, expect);
        EXPECT_EQ(std::vector<u8>(got, got + 16), std::vector<u8>(expect, expect + 16));

        std::vector<u16> words(256);
        std::memcpy(words.data(), data.data(), 512);
        u8 odd[256], even[256], oddExpect[256], evenExpect[256];
        stream_split(words.data(), odd, even);
        bytewise::StreamSplit(data.data(), oddExpect, evenExpect);
        EXPECT_EQ(std::memcmp(odd, oddExpect, 256), 0);
        EXPECT_EQ(std::memcmp(even, evenExpect, 256), 0);

        EccGen_IMI6B(words.data(), got);
        ReferenceYaffs(oddExpect, evenExpect, expect);
        EXPECT_EQ(std::vector<u8>(got, got + 16), std::vector<u8>(expect, expect + 16));
    }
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
