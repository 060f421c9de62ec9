// The BCH-4 spare code over GF(2^14): the worked vectors and random
// messages against the bit-serial register of the code's definition, and
// the placement of each sector's parity in its spare chunk.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Bch4SpareCode.h"

namespace {

typedef std::vector<u8> Bytes;

Bytes Random(size_t bytes, u32 seed) {
    std::mt19937 gen(seed);
    Bytes data(bytes);
    for (u8& b : data) b = u8(gen());
    return data;
}

Bytes Bch(const Bytes& message) {
    Bytes parity(7, 0xEE);
    Bch4SpareCode::Encode(message.data(), parity.data());
    return parity;
}

// The shift register of the code's definition, one message bit a step.
Bytes BchBitSerial(const Bytes& message) {
    const u64 g = 0x1B98B3A06375B75ull;
    u64 b = 0;  // bit j = cell b[j]
    for (u8 byte : message)
        for (int bit = 7; bit >= 0; --bit) {
            const u64 feedback = ((byte >> bit) & 1) ^ ((b >> 55) & 1);
            b = ((b << 1) & ((u64(1) << 56) - 1)) ^ (feedback ? (g & ((u64(1) << 56) - 1)) : 0);
        }
    Bytes parity(7);
    for (u32 i = 0; i < 7; ++i) parity[i] = u8(b >> (48 - 8 * i));
    return parity;
}

TEST(Bch4SpareCode, WorkedVectors) {
    Bytes abc(521, 0);
    abc[0] = 'a';
    abc[1] = 'b';
    abc[2] = 'c';
    Bytes erasedChunk(521, 0);
    for (u32 i = 512; i < 521; ++i) erasedChunk[i] = 0xFF;
    struct Case {
        const char* what;
        Bytes message;
        Bytes expect;
    } cases[] = {
        {"zeros", Bytes(521, 0), Bytes(7, 0)},
        {"521 x 0xFF", Bytes(521, 0xFF), {0x5A, 0x5C, 0xA9, 0x0D, 0x3F, 0x49, 0xC0}},
        {"zero sector, erased chunk", erasedChunk, {0xEE, 0x94, 0x23, 0x4B, 0xA3, 0x78, 0x19}},
        {"abc", abc, {0x48, 0xE3, 0x58, 0x4A, 0xCB, 0x6A, 0x19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Bch(c.message), c.expect);
        EXPECT_EQ(BchBitSerial(c.message), c.expect);
    }
    for (u32 seed = 1; seed <= 5; ++seed) {
        const Bytes m = Random(521, seed);
        EXPECT_EQ(Bch(m), BchBitSerial(m)) << seed;
    }
}

TEST(Bch4SpareCode, PageCodesEverySectorIntoItsOwnChunk) {
    Bytes main(2048, 0), spare(64, 0xFF);
    Bch4SpareCode::EncodePage(main.data(), 2048, spare.data(), 64);
    const Bytes expect = {0xEE, 0x94, 0x23, 0x4B, 0xA3, 0x78, 0x19};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(Bytes(spare.begin() + 16 * i, spare.begin() + 16 * i + 9), Bytes(9, 0xFF));
        EXPECT_EQ(Bytes(spare.begin() + 16 * i + 9, spare.begin() + 16 * i + 16), expect) << "chunk " << i;
    }
    // Chunk bytes 9-15 and other chunks are outside sector 0's message.
    Bytes again = spare;
    again[9] ^= 0x01;
    again[16] ^= 0x01;
    Bch4SpareCode::EncodePage(main.data(), 2048, again.data(), 64);
    EXPECT_EQ(Bytes(again.begin() + 9, again.begin() + 16), expect);
    // A spare area too short for a chunk leaves that sector uncoded.
    Bytes shortSpare(40, 0xFF);
    Bch4SpareCode::EncodePage(main.data(), 2048, shortSpare.data(), 40);
    EXPECT_EQ(Bytes(shortSpare.begin() + 32, shortSpare.end()), Bytes(8, 0xFF));
}

}  // namespace
