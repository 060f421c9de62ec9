// The three-byte sector code P0(7..0), P1(7..0), P1(11..8) P0(11..8):
// the worked vectors, and random sectors against a bit-by-bit reference.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "Hamming3ByteEcc.h"

namespace {

// Encode runs the production routine on a 512-byte sector, and Reference computes the same three
// bytes one bit at a time. Fixed vectors settle the byte layout; random sectors, with and without
// the byte swap, compare the two functions.
typedef std::array<u8, 3> Code;

Code Encode(const std::vector<u8>& sector, bool swap) {
    Code code{};
    Hamming3ByteEcc512(sector.data(), swap, code.data());
    return code;
}

// P0(k) / P1(k): parity of the set bits whose address bit k is 0 / 1.
Code Reference(const std::vector<u8>& sector, bool swap) {
    u32 p0 = 0, p1 = 0;
    for (u32 i = 0; i < 512; ++i) {
        // With swap, address i reads the other byte of its pair, so the code follows the swapped
        // order while the sector stays as it is.
        const u8 byte = sector[swap ? i ^ 1 : i];
        for (u32 bit = 0; bit < 8; ++bit) {
            if (!((byte >> bit) & 1)) continue;
            const u32 address = 8 * i + bit;
            // A set bit flips exactly one of the two words for each k. An even number of set bits
            // therefore leaves p0 equal to p1, as with the ten bits of "abc", where both are
            // 0x00B.
            for (u32 k = 0; k < 12; ++k) ((address >> k) & 1 ? p1 : p0) ^= 1u << k;
        }
    }
    // The third byte holds bits 11..8 of p1 above those of p0. A single bit at address 0 gives p0
    // = 0xFFF and p1 = 0, stored as FF 00 0F.
    return {u8(p0), u8(p1), u8((p1 >> 8) << 4 | (p0 >> 8))};
}

TEST(Hamming3ByteEcc, WorkedVectors) {
    std::vector<u8> abc(512, 0);
    abc[0] = 'a', abc[1] = 'b', abc[2] = 'c';
    std::vector<u8> oneBit(512, 0);
    oneBit[0] = 0x01;
    struct Case {
        const char* what;
        std::vector<u8> sector;
        bool swap;
        Code code;
    } cases[] = {
        {"abc, width 1", abc, false, {0x0B, 0x0B, 0x00}},
        {"abc, width 2", abc, true, {0x0B, 0x0B, 0x00}},
        {"bit 0 of byte 0", oneBit, false, {0xFF, 0x00, 0x0F}},
        {"all zeros", std::vector<u8>(512, 0x00), false, {0, 0, 0}},
        {"all ones", std::vector<u8>(512, 0xFF), true, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Encode(c.sector, c.swap), c.code);
    }
}

TEST(Hamming3ByteEcc, RandomSectorsMatchTheBitwiseParities) {
    std::mt19937 random(174);
    for (int round = 0; round < 40; ++round) {
        std::vector<u8> sector(512);
        for (u8& b : sector) b = u8(random());
        for (bool swap : {false, true}) EXPECT_EQ(Encode(sector, swap), Reference(sector, swap)) << round;
    }
}

}  // namespace
