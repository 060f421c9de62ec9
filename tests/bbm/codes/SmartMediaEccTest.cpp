// The SmartMedia packing of the 256-byte line and column parity code, against
// its worked vectors and the parities computed bit by bit from their
// definitions.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "SmartMediaEcc21.h"

namespace {

typedef std::array<u8, 3> Ecc;

Ecc Code(const std::vector<u8>& sector) {
    Ecc ecc;
    SmartMediaEcc21(sector.data(), &ecc[0], &ecc[1], &ecc[2]);
    return ecc;
}

// The parities from the bit addresses a = 8i + b: CP(2k)/CP(2k+1) over the
// bits whose bit number has bit k 0/1, LP(2k)/LP(2k+1) over the bytes whose
// index has bit k 0/1; each byte inverted, bits 1-0 of the third set.
Ecc Definition(const std::vector<u8>& sector) {
    u32 cp[6] = {}, lp[16] = {};
    for (u32 i = 0; i < 256; ++i)
        for (u32 b = 0; b < 8; ++b) {
            if (!((sector[i] >> b) & 1)) continue;
            for (u32 k = 0; k < 3; ++k) cp[2 * k + ((b >> k) & 1)] ^= 1;
            for (u32 k = 0; k < 8; ++k) lp[2 * k + ((i >> k) & 1)] ^= 1;
        }
    u8 first = 0, second = 0, third = 0;
    for (int n = 7; n >= 0; --n) {
        first = u8(first << 1 | lp[8 + n]);
        second = u8(second << 1 | lp[n]);
    }
    for (int n = 5; n >= 0; --n) third = u8(third << 1 | cp[n]);
    third = u8(third << 2);
    return Ecc{u8(~first), u8(~second), u8(~third | 0x03)};
}

int BitsApart(const Ecc& a, const Ecc& b) {
    int bits = 0;
    for (int k = 0; k < 3; ++k) bits += __builtin_popcount(unsigned(a[k] ^ b[k]));
    return bits;
}

TEST(SmartMediaEcc21, WorkedVectors) {
    struct Case {
        const char* what;
        std::vector<u8> sector;
        Ecc ecc;
    };
    std::vector<u8> abc(256, 0);
    abc[0] = 'a';
    abc[1] = 'b';
    abc[2] = 'c';
    const Case cases[] = {
        {"all zeros", std::vector<u8>(256, 0x00), {0xFF, 0xFF, 0xFF}},
        {"all ones", std::vector<u8>(256, 0xFF), {0xFF, 0xFF, 0xFF}},
        {"abc then zeros", abc, {0xFF, 0xFC, 0xC3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Code(c.sector), c.ecc);
    }
}

TEST(SmartMediaEcc21, MatchesTheDefinitionAndFindsEveryFlippedBit) {
    std::mt19937 random(3);
    std::vector<u8> sector(256);
    for (auto& b : sector) b = u8(random());
    const Ecc clean = Code(sector);
    EXPECT_EQ(clean, Definition(sector));
    for (u32 address : {0u, 7u, 8u, 1000u, 2047u}) {
        SCOPED_TRACE(address);
        std::vector<u8> flipped = sector;
        flipped[address / 8] ^= u8(1u << (address % 8));
        EXPECT_EQ(BitsApart(Code(flipped), clean), 11);
        EXPECT_EQ(Code(flipped), Definition(flipped));
    }
}

}  // namespace
