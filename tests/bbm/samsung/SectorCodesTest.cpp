// The reserved-block family's two sector codes against their worked vectors
// and against the parities computed bit by bit from their definition.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "SectorParityEcc.h"
#include "WordHammingEcc.h"

namespace {

typedef std::array<u8, 3> Code3;
typedef std::array<u8, 4> Code4;

std::vector<u8> Filled(u8 value) { return std::vector<u8>(512, value); }
std::vector<u8> OnlyBit(u32 byte, u32 bit) {
    std::vector<u8> data(512, 0);
    data[byte] = u8(1u << bit);
    return data;
}

Code3 Word3(const std::vector<u8>& data) {
    Code3 out;
    WordHammingEcc512(data.data(), out.data());
    return out;
}
Code4 Sector4(const std::vector<u8>& data) {
    Code4 out;
    SectorParityEcc512(data.data(), out.data());
    return out;
}

// P0(k) / P1(k): XOR of the bits whose bit address has bit k clear / set.
struct Parities {
    bool p0[12] = {}, p1[12] = {}, total = false;
    explicit Parities(const std::vector<u8>& data) {
        for (u32 a = 0; a < 512 * 8; ++a) {
            bool bit = (data[a / 8] >> (a % 8)) & 1;
            total ^= bit;
            for (u32 k = 0; k < 12; ++k) ((a >> k) & 1 ? p1 : p0)[k] ^= bit;
        }
    }
    bool CP(u32 n) const { return n & 1 ? p1[n / 2] : p0[n / 2]; }
    bool LP(u32 n) const { return n & 1 ? p1[3 + n / 2] : p0[3 + n / 2]; }
};

// The packing table, bit by bit, each stored inverted.
Code3 ReferenceWord3(const std::vector<u8>& data) {
    Parities p(data);
    auto byte = [](std::array<bool, 8> bits) {
        u8 v = 0;
        for (bool b : bits) v = u8(v << 1 | (b ? 0 : 1));
        return v;
    };
    return {byte({p.LP(13), p.LP(12), p.LP(11), p.LP(10), p.LP(9), p.LP(8), p.LP(7), p.LP(6)}),
            byte({p.CP(3), p.CP(2), p.CP(1), p.CP(0), p.LP(17), p.LP(16), p.LP(15), p.LP(14)}),
            byte({p.LP(5), p.LP(4), p.LP(3), p.LP(2), p.LP(1), p.LP(0), p.CP(5), p.CP(4)})};
}

Code4 ReferenceSector4(const std::vector<u8>& data) {
    Parities p(data);
    auto byte = [](std::array<bool, 8> bits) {
        u8 v = 0;
        for (bool b : bits) v = u8(v << 1 | (b ? 0 : 1));
        return v;
    };
    return {byte({p.LP(7), p.LP(6), p.LP(5), p.LP(4), p.LP(3), p.LP(2), p.LP(1), p.LP(0)}),
            byte({p.LP(15), p.LP(14), p.LP(13), p.LP(12), p.LP(11), p.LP(10), p.LP(9), p.LP(8)}),
            byte({p.CP(5), p.CP(4), p.CP(3), p.CP(2), p.CP(1), p.CP(0), p.LP(17), p.LP(16)}),
            u8(0x80 | (p.total ? 0 : 0x40) | 0x20 | (p.total ? 0 : 0x10))};
}

TEST(WordHammingEcc, WorkedVectors) {
    struct Case {
        const char* what;
        std::vector<u8> data;
        Code3 expect;
    } cases[] = {
        {"all ones", Filled(0xFF), {0xFF, 0xFF, 0xFF}},
        {"all zeros", Filled(0x00), {0xFF, 0xFF, 0xFF}},
        {"bit 0 of byte 0", OnlyBit(0, 0), {0xAA, 0xAA, 0xAA}},
        {"bit 0 of byte 1", OnlyBit(1, 0), {0xAA, 0xAA, 0xA6}},
        {"bit 7 of byte 511", OnlyBit(511, 7), {0x55, 0x55, 0x55}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Word3(c.data), c.expect);
    }
}

TEST(WordHammingEcc, MatchesTheBitwiseParitiesAndReadsOnly512Bytes) {
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<u8> data(600);
        for (auto& b : data) b = u8(random());
        std::vector<u8> sector(data.begin(), data.begin() + 512);
        EXPECT_EQ(Word3(data), ReferenceWord3(sector));
        data[512] ^= 0xFF;  // beyond the sector
        EXPECT_EQ(Word3(data), ReferenceWord3(sector));
    }
}

TEST(SectorParityEcc, WorkedVectorsAndBitwiseParities) {
    EXPECT_EQ(Sector4(Filled(0xFF)), (Code4{0xFF, 0xFF, 0xFF, 0xF0}));
    EXPECT_EQ(Sector4(OnlyBit(0, 0)), (Code4{0xAA, 0xAA, 0xAA, 0xA0}));
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round) {
        std::vector<u8> data(512);
        for (auto& b : data) b = u8(random());
        EXPECT_EQ(Sector4(data), ReferenceSector4(data));
    }
}

}  // namespace
