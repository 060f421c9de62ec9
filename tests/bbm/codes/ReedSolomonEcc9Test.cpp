// The nine-byte sector code over GF(2^9): its generator against the stated
// exponents of alpha, and the worked sector vectors.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ReedSolomonEcc9.h"

namespace {

typedef std::vector<u8> Bytes;

Bytes Ecc(const Bytes& sector) {
    Bytes out(9, 0xA5);
    ReedSolomonEcc9::Encode(sector.data(), out.data());
    return out;
}

Bytes TableSector(const char* pattern) {
    Bytes s(528, 0xFF);
    std::memcpy(&s[512], pattern, 4);
    s[516] = 0x01;
    return s;
}

TEST(ReedSolomonEcc9, GeneratorHasTheStatedExponents) {
    const BinaryGaloisField field(9, 0x211);
    const u32 exponents[8] = {36, 427, 227, 130, 112, 121, 209, 400};  // g0 .. g7
    for (int j = 0; j < 8; ++j) EXPECT_EQ(kReedSolomonGf9R8.generator[j], field.AlphaFromIndex(exponents[j])) << j;
    EXPECT_EQ(kReedSolomonGf9R8.generator[8], 1);
}

TEST(ReedSolomonEcc9, WorkedSectorVectors) {
    Bytes counting(528, 0xFF);
    for (int i = 0; i < 512; ++i) counting[i] = u8(i);
    Bytes firstBit(528, 0xFF);
    firstBit[0] = 0xFE;
    struct Case {
        const char* name;
        Bytes sector;
        Bytes parity;
    } cases[] = {
        {"erased", Bytes(528, 0xFF), Bytes(9, 0xFF)},
        {"zero", Bytes(528, 0x00), {0x0F, 0xBD, 0xB0, 0x78, 0xC0, 0x40, 0x41, 0xB5, 0x28}},
        {"byte 0 = FE", firstBit, {0xD3, 0x9C, 0x56, 0x54, 0xFE, 0x1B, 0x91, 0x89, 0xCC}},
        {"counting", counting, {0x2E, 0x67, 0x96, 0x7C, 0x27, 0x30, 0xF7, 0x27, 0x9A}},
        {"Bbt0", TableSector("Bbt0"), {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}},
        {"1tbB", TableSector("1tbB"), {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}},
    };
    for (const Case& c : cases) EXPECT_EQ(Ecc(c.sector), c.parity) << c.name;
}

TEST(ReedSolomonEcc9, ReadsNothingPastByte518) {
    Bytes a = TableSector("Bbt0");
    Bytes b = a;
    for (int i = 519; i < 528; ++i) b[i] = u8(i);
    EXPECT_EQ(Ecc(a), Ecc(b));
    ReedSolomonEcc9::EncodeInPlace(b.data());
    EXPECT_EQ(Bytes(b.begin() + 519, b.end()), Ecc(a));
}

}  // namespace
