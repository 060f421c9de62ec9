// The sector check of the reserved-block layout with a device header: the
// given all-zero and all-0xFF vectors, and random sectors against a
// bit-by-bit computation from the definition (bit addresses over the
// group-reversed byte order, CRC-16/MCRF4XX shifted one bit at a time).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ByteOrder.h"
#include "GenerateECCandCRC_512.h"

namespace {

typedef std::vector<u8> Bytes;

// The sector's byte at code position i: each 4-byte group reversed.
u8 InCodeOrder(const Bytes& sector, u32 i) { return sector[i ^ 3]; }

u32 ParityWordByBits(const Bytes& sector) {
    u32 addresses = 0, complements = 0;
    for (u32 i = 0; i < 512; ++i)
        for (u32 bit = 0; bit < 8; ++bit)
            if ((InCodeOrder(sector, i) >> bit) & 1) {
                addresses ^= 8 * i + bit;
                complements ^= 4095 - (8 * i + bit);
            }
    return addresses | complements << 16;
}

u16 Mcrf4xxByBits(const u8* data, size_t bytes) {
    u16 crc = 0xFFFF;
    for (size_t i = 0; i < bytes; ++i) {
        crc = u16(crc ^ data[i]);
        for (int k = 0; k < 8; ++k) crc = u16((crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1);
    }
    return crc;
}

u8 CrcByteByBits(const Bytes& sector) {
    Bytes ordered(512);
    for (u32 i = 0; i < 512; ++i) ordered[i] = InCodeOrder(sector, i);
    return u8(Mcrf4xxByBits(ordered.data(), ordered.size()));
}

TEST(SectorEccCrc, ReferenceCrcMatchesTheCatalogue) {
    const u8 text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Mcrf4xxByBits(text, sizeof text), 0x6F91);
}

TEST(SectorEccCrc, GivenVectorsAndTheSixteenBytes) {
    struct Case {
        u8 fill;
        u8 crc;
    } cases[] = {{0x00, 0x68}, {0xFF, 0x96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.fill));
        const Bytes sector(512, c.fill);
        const SectorEccCrc check = GenerateECCandCRC_512(sector.data());
        EXPECT_EQ(check.parityWord, 0u);
        EXPECT_EQ(check.crcByte, c.crc);
        u8 out[kSectorCheckBytes];
        PutSectorCheck(sector.data(), out);
        Bytes expect(kSectorCheckBytes, 0x00);
        expect[1] = expect[2] = expect[3] = c.crc;
        EXPECT_EQ(Bytes(out, out + kSectorCheckBytes), expect);
    }
}

TEST(SectorEccCrc, RandomSectorsAgainstTheDefinition) {
    std::mt19937 random(222);
    for (int round = 0; round < 40; ++round) {
        Bytes sector(512);
        for (u8& b : sector) b = u8(random());
        // Single set bits show the bit order and the group reversal.
        if (round < 8) {
            sector.assign(512, 0);
            sector[size_t(round * 67 % 512)] = u8(1u << (round % 8));
        }
        SCOPED_TRACE(round);
        const SectorEccCrc check = GenerateECCandCRC_512(sector.data());
        const u32 word = ParityWordByBits(sector);
        EXPECT_EQ(check.parityWord, word);
        EXPECT_EQ(check.crcByte, CrcByteByBits(sector));
        u8 out[kSectorCheckBytes];
        PutSectorCheck(sector.data(), out);
        for (u32 at = 4; at < kSectorCheckBytes; at += 4) EXPECT_EQ(ByteOrder::GetLe32(out + at), word);
    }
}

}  // namespace
