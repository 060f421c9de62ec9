// The CRC routine against catalogue check values ("123456789"), the list-page
// model's own vectors, and a bit-by-bit computation from the definition.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Crc.h"

namespace {

// The tests build a Crc from a Model and compare its result with a constant or with
// BitwiseListCrc. Compute is the one-call path; Begin, Update and Finish are the split path, where
// the caller carries the register between pieces, and both must end in the same value. The bitwise
// helper shares no code with Crc, so a mistake in one shows up as a mismatch.
constexpr Crc::Model kListModel{16, 0x8005, 0x4F4E, false, false, 0};

const u8* Text(const char* s) { return reinterpret_cast<const u8*>(s); }

TEST(Crc, CatalogueCheckValues) {
    struct Case {
        const char* what;
        Crc::Model model;
        u32 check;  // of "123456789"
    };
    const Case cases[] = {
        {"CRC-8", {8, 0x07, 0x00, false, false, 0}, 0xF4},
        {"CRC-16/ARC", {16, 0x8005, 0x0000, true, true, 0}, 0xBB3D},
        {"CRC-16/UMTS", {16, 0x8005, 0x0000, false, false, 0}, 0xFEE8},
        {"CRC-16/CCITT-FALSE", {16, 0x1021, 0xFFFF, false, false, 0}, 0x29B1},
        {"CRC-16/KERMIT", {16, 0x1021, 0x0000, true, true, 0}, 0x2189},
        {"CRC-32", {32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF}, 0xCBF43926},
        {"CRC-32/BZIP2", {32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0xFFFFFFFF}, 0xFC891918},
        {"CRC-5/USB", {5, 0x05, 0x1F, true, true, 0x1F}, 0x19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Crc crc(c.model);
        EXPECT_EQ(crc.Compute(Text("123456789"), 9), c.check);
    }
}

TEST(Crc, ListPageModelVectors) {
    // constexpr has the compiler build this object, so a constructor that cannot run at compile
    // time breaks the build here.
    constexpr Crc crc(kListModel);
    EXPECT_EQ(crc.Compute(Text("abc"), 3), 0x6B11u);
    // With no bytes, the start value comes back unchanged, since this model reflects nothing and
    // its final XOR is 0.
    EXPECT_EQ(crc.Compute(nullptr, 0), 0x4F4Eu);
    const u8 emptyListHeader[] = {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00};
    EXPECT_EQ(crc.Compute(emptyListHeader, 6), 0xF734u);
}

// The register step of the definition: feedback = top bit XOR data bit.
u32 BitwiseListCrc(const std::vector<u8>& data) {
    u32 reg = 0x4F4E;
    for (u8 byte : data)
        for (int bit = 7; bit >= 0; --bit) {
            const bool feedback = ((reg >> 15) & 1) != ((byte >> bit) & 1);
            // The register is wider than the CRC: 0x9E9C shifts to 0x13D38 and must be cut to
            // 0x3D38.
            reg = (reg << 1) & 0xFFFF;
            if (feedback) reg ^= 0x8005;
        }
    return reg;
}

TEST(Crc, MatchesTheBitwiseDefinitionInPieces) {
    const Crc crc(kListModel);
    std::mt19937 random(7);
    for (u32 length : {1u, 2u, 17u, 2020u}) {
        std::vector<u8> data(length);
        for (auto& b : data) b = u8(random());
        SCOPED_TRACE(length);
        EXPECT_EQ(crc.Compute(data.data(), length), BitwiseListCrc(data));
        // Length 1 gives a half of 0, so the first Update gets no bytes and must leave the
        // register alone.
        const u32 half = length / 2;
        u32 reg = crc.Update(crc.Begin(), data.data(), half);
        reg = crc.Update(reg, data.data() + half, length - half);
        EXPECT_EQ(crc.Finish(reg), BitwiseListCrc(data));
    }
}

}  // namespace
