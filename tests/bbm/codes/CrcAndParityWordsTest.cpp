// The CRC routine against catalogue check values and the list-page CRC's own
// vector, and the two 32-bit parity packings against their definitions
// computed bit by bit here.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Crc.h"
#include "HammingWordPackings.h"

namespace {

typedef std::vector<u8> Bytes;

Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

Bytes RandomBytes(u32 count, u32 seed) {
    std::mt19937 rng(seed);
    Bytes bytes(count);
    for (u8& b : bytes) b = u8(rng());
    return bytes;
}

TEST(Crc, CatalogueCheckValues) {
    const Bytes check = Text("123456789");
    struct Case {
        const char* name;
        Crc::Model model;
        u32 expect;
    } cases[] = {
        {"CRC-32", {32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF}, 0xCBF43926},
        {"CRC-32/BZIP2", {32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0xFFFFFFFF}, 0xFC891918},
        {"CRC-32/MPEG-2", {32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0}, 0x0376E6E7},
        {"CRC-16/CCITT-FALSE", {16, 0x1021, 0xFFFF, false, false, 0}, 0x29B1},
        {"CRC-16/ARC", {16, 0x8005, 0, true, true, 0}, 0xBB3D},
        {"CRC-8", {8, 0x07, 0, false, false, 0}, 0xF4},
    };
    for (const Case& c : cases) {
        const Crc crc(c.model);
        EXPECT_EQ(crc.Compute(check.data(), u32(check.size())), c.expect) << c.name;
        // Fed in two pieces, the register carries over.
        const u32 reg = crc.Update(crc.Begin(), check.data(), 4);
        EXPECT_EQ(crc.Finish(crc.Update(reg, check.data() + 4, 5)), c.expect) << c.name;
    }
}

// The list-page CRC as its format states it: register 1, each byte least
// significant bit first, XOR 0x84088000 when (register ^ bit) has bit 0 set.
u32 ListCrcBitwise(const Bytes& data) {
    u32 reg = 1;
    for (u8 byte : data)
        for (int bit = 0; bit < 8; ++bit) {
            const u32 in = (byte >> bit) & 1;
            reg = ((reg ^ in) & 1) ? (reg >> 1) ^ 0x84088000 : reg >> 1;
        }
    return reg;
}

TEST(Crc, ReflectedListCrcInstance) {
    const Crc crc(Crc::Model{32, 0x00011021, 0x80000000, true, true, 0});
    const Bytes abc = Text("abc");
    EXPECT_EQ(crc.Compute(abc.data(), 3), 0x03794644u);
    const Bytes data = RandomBytes(2040, 7);
    EXPECT_EQ(crc.Compute(data.data(), u32(data.size())), ListCrcBitwise(data));
}

u32 CheckWordBitwise(const Bytes& data) {
    u32 word = 0;
    for (u32 k = 0; k < 8 * data.size(); ++k)
        if ((data[k / 8] >> (k % 8)) & 1) word ^= 0xFFFFu * (k + 1);
    return word;
}

TEST(BitAddressCheckWord, VectorAndDefinition) {
    const Bytes abc = Text("abc");
    EXPECT_EQ(BitAddressCheckWord(abc.data(), 3), 0x000B000Bu);
    for (u32 seed : {1u, 2u, 3u}) {
        Bytes data = RandomBytes(2048, seed);
        EXPECT_EQ(BitAddressCheckWord(data.data(), 2048), CheckWordBitwise(data)) << seed;
        data[5] ^= 0x10;  // one bit more or less: the odd-count half
        EXPECT_EQ(BitAddressCheckWord(data.data(), 2048), CheckWordBitwise(data)) << seed;
    }
}

// The management code word from its definition: P0(k) / P1(k) over the bit
// addresses, packed 00, [0 0 CP5..CP0], [0 0 LP13..LP8], [LP7..LP0].
u32 ManagementWordBitwise(const Bytes& data) {
    u32 p0 = 0, p1 = 0;
    for (u32 a = 0; a < 8 * data.size(); ++a)
        if ((data[a / 8] >> (a % 8)) & 1)
            for (u32 k = 0; k < 10; ++k) {
                if ((a >> k) & 1)
                    p1 ^= 1u << k;
                else
                    p0 ^= 1u << k;
            }
    const u32 lineBits = data.size() == 128 ? 7 : 2;
    u32 cp = 0, lp = 0;
    for (u32 k = 0; k < 3; ++k) cp |= ((p0 >> k) & 1) << (2 * k) | ((p1 >> k) & 1) << (2 * k + 1);
    for (u32 k = 0; k < lineBits; ++k) lp |= ((p0 >> (k + 3)) & 1) << (2 * k) | ((p1 >> (k + 3)) & 1) << (2 * k + 1);
    return cp << 16 | lp;
}

TEST(ManagementCodeWord, VectorsAndDefinition) {
    const Bytes example = {0x00, 0x82, 0x00, 0x00};
    EXPECT_EQ(ManagementCodeWord(example.data(), 4), 0x003C0000u);
    for (u32 n : {4u, 128u}) {
        EXPECT_EQ(ManagementCodeWord(Bytes(n, 0x00).data(), n), 0u) << n;
        EXPECT_EQ(ManagementCodeWord(Bytes(n, 0xFF).data(), n), 0u) << n;
        for (u32 seed : {11u, 12u, 13u}) {
            const Bytes data = RandomBytes(n, seed);
            EXPECT_EQ(ManagementCodeWord(data.data(), n), ManagementWordBitwise(data)) << n << " " << seed;
        }
    }
}

}  // namespace
