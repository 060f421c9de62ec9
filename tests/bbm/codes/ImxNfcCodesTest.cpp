// The sector codes of the MX31- and MX51-kind controllers: the worked
// vectors, and the BCH bytes against a bit-serial division by the
// generator written out as a text of coefficients.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "DpsBootStructure.h"
#include "Imx51NfcBch.h"
#include "Mx31NfcHamming.h"

namespace {

// Covers two families of sector codes. The Hamming routines return an integer, which Stored3 and
// Stored2 turn into bytes, low byte first, for comparison with vectors and with the boot
// structure's own check bytes. The BCH routines write into a buffer, which Bch14 and Bch8 wrap,
// and SerialBch recomputes it from a generator text. Without the wrappers the expected bytes could
// not be compared as whole vectors.
typedef std::vector<u8> Bytes;

Bytes Stored3(u32 code) { return {u8(code), u8(code >> 8), u8(code >> 16)}; }
Bytes Stored2(u32 code) { return {u8(code), u8(code >> 8)}; }

TEST(Mx31NfcHamming, SectorVectors) {
    Bytes sector(512, 0);
    EXPECT_EQ(Stored3(make_ecc_512byte(sector.data())), (Bytes{0xFF, 0xFF, 0xFF}));
    sector[0] = 0x01;
    EXPECT_EQ(Stored3(make_ecc_512byte(sector.data())), (Bytes{0xAA, 0xAA, 0xAA}));
    sector[0] = 0;
    sector[511] = 0x01;
    EXPECT_EQ(Stored3(make_ecc_512byte(sector.data())), (Bytes{0x55, 0x55, 0x6A}));
    for (u32 i = 0; i < 512; ++i) sector[i] = u8(i);
    EXPECT_EQ(Stored3(make_ecc_512byte(sector.data())), (Bytes{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(make_ecc_512byte(Bytes(512, 0xFF).data()), 0xFFFFFFu);
}

TEST(Mx31NfcHamming, SectorCodeIsTheBootStructuresSpareCode) {
    std::mt19937 random(7);
    // 512 data bytes plus 16 spare bytes; PutSectorCheckBytes leaves the sector code at spare
    // offset 6, that is, bytes 518 to 520.
    Bytes sector(528);
    for (int round = 0; round < 20; ++round) {
        for (u8& b : sector) b = u8(random());
        DpsBootStructure::PutSectorCheckBytes(sector.data());
        EXPECT_EQ(Stored3(make_ecc_512byte(sector.data())), Bytes(sector.begin() + 518, sector.begin() + 521));
    }
}

TEST(Mx31NfcHamming, SpareVectors) {
    struct Case {
        Bytes data, stored;
    } cases[] = {
        {{0x01, 0x00, 0x00}, {0xAA, 0x02}}, {{0x00, 0x00, 0x01}, {0xA9, 0x02}}, {{0x12, 0x34, 0x56}, {0x56, 0x01}},
        {{0x00, 0x00, 0x00}, {0xFF, 0x03}}, {{0xFF, 0xFF, 0xFF}, {0xFF, 0x03}},
    };
    for (const auto& c : cases) EXPECT_EQ(Stored2(make_ecc_3byte(c.data.data())), c.stored);
}

TEST(Mx31NfcHamming, ParityCodeSplitsTheByte) {
    int bits[9];
    parity_code(0xA1, bits);
    // Entries 0 to 7 are the bits of 0xA1 from the lowest up; entry 8 is their parity, 1 for three
    // set bits.
    const int expected[9] = {1, 0, 0, 0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(bits[i], expected[i]) << i;
}

// The controller's definition, bit by bit, from the generator text
// (character i the coefficient of x^i).
Bytes SerialBch(const Bytes& data, const std::string& generator, u32 outBytes) {
    const u32 p = u32(generator.size()) - 1;
    std::vector<int> r(p, 0);
    for (size_t w = 0; w < data.size() / 2; ++w) {
        // Words are read low byte first but enter the division from bit 15 down, so the second
        // byte of each pair is divided first.
        const u32 word = data[2 * w] | u32(data[2 * w + 1]) << 8;
        for (int bit = 15; bit >= 0; --bit) {
            // The data bit is inverted on entry. All-0xFF data thus keeps the register at zero,
            // and the inversion on output turns that into 0xFF check bytes, so an erased sector
            // matches its own code.
            const int f = int(((word >> bit) & 1) ^ 1) ^ r[p - 1];
            // k must run downwards so that r[k - 1] still holds the value from the previous step.
            for (u32 k = p - 1; k >= 1; --k) r[k] = r[k - 1] ^ (f & (generator[k] - '0'));
            r[0] = f & (generator[0] - '0');
        }
    }
    std::vector<int> bits;
    // The highest power comes out first. The remainder is then padded with ones: 104 bits plus 8
    // for the 14-byte code, 52 plus 12 for the 8-byte code.
    for (u32 k = p; k-- > 0;) bits.push_back(r[k] ^ 1);
    while (bits.size() < 8 * outBytes) bits.push_back(1);
    Bytes out;
    for (u32 w = 0; w < outBytes / 2; ++w) {
        u32 word = 0;
        for (u32 i = 0; i < 16; ++i) word = word << 1 | u32(bits[16 * w + i]);
        out.push_back(u8(word));
        out.push_back(u8(word >> 8));
    }
    return out;
}

// 105 coefficients give degree 104; the shorter text has 53 and degree 52. SerialBch takes the
// register length from the text, so a lost character would change the code.
const std::string kT8 =
    "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010011111101010001";
const std::string kT4 = "11010101011000011101010111000010000011000100101000101";

Bytes Bch14(const Bytes& data) {
    // The routine fills 16 bytes: 14 of code and two zeros, which the tests append to their
    // expected values.
    Bytes ecc(16, 0xEE);
    ECC_Skip_MX51_14BYTE(data.data(), ecc.data());
    return ecc;
}
Bytes Bch8(const Bytes& data) {
    Bytes ecc(8, 0xEE);
    ECC_Skip_iMX51_8BYTE(data.data(), ecc.data());
    return ecc;
}

TEST(Imx51NfcBch, Vectors) {
    EXPECT_EQ(Bch14(Bytes(524, 0x00)), (Bytes{0x34, 0xC6, 0x10, 0xDA, 0x92, 0x29, 0xEC, 0x4C, 0x8F, 0xFE, 0xA0, 0xEC,
                                              0xFF, 0x1D, 0x00, 0x00}));
    Bytes erased14(14, 0xFF);
    erased14.push_back(0);
    erased14.push_back(0);
    EXPECT_EQ(Bch14(Bytes(524, 0xFF)), erased14);
    EXPECT_EQ(Bch8(Bytes(520, 0x00)), (Bytes{0xFB, 0x9B, 0x27, 0xE6, 0x89, 0x1E, 0xFF, 0xCF}));
    EXPECT_EQ(Bch8(Bytes(520, 0xFF)), Bytes(8, 0xFF));
}

TEST(Imx51NfcBch, MatchesTheBitSerialDefinition) {
    std::mt19937 random(11);
    for (int round = 0; round < 8; ++round) {
        Bytes data(524);
        for (u8& b : data) b = u8(random());
        Bytes expected = SerialBch(data, kT8, 14);
        expected.push_back(0);
        expected.push_back(0);
        EXPECT_EQ(Bch14(data), expected) << round;
        // The shorter code covers 520 bytes, so the last four random bytes are dropped.
        data.resize(520);
        EXPECT_EQ(Bch8(data), SerialBch(data, kT4, 8)) << round;
    }
}

TEST(Imx51NfcBch, WordOrderMatters) {
    Bytes data(520, 0);
    data[10] = 0x5A;
    Bytes swapped(520, 0);
    // Byte 11 is the high half of word 5 and byte 10 the low half, so the same value enters the
    // division eight steps earlier.
    swapped[11] = 0x5A;
    EXPECT_NE(Bch8(data), Bch8(swapped));
    EXPECT_EQ(Bch8(swapped), SerialBch(swapped, kT4, 8));
}

}  // namespace
