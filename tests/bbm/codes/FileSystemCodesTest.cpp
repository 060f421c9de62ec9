// The six-byte two-stream code and the two FlashFX Hamming forms: the
// worked vectors, and random sectors against bit-by-bit forms of the codes
// written here from their definitions.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ECC_Monahans_6BYTE.h"
#include "FlashFxHammingEcc.h"

namespace {

// Checks the production encoders in two ways: against fixed vectors and against slow reference
// functions that follow single bits or bytes. The vectors pin down bit order and packing, which a
// reference with the same misreading would miss; the random sectors reach combinations that the
// vectors do not. The references take the same arguments as the encoders and keep no state, so
// either can be called in any order.
typedef std::vector<u8> Bytes;

Bytes Random(size_t bytes, u32 seed) {
    std::mt19937 gen(seed);
    Bytes data(bytes);
    for (u8& b : data) b = u8(gen());
    return data;
}

Bytes Monahans(const Bytes& data, u8 mode) {
    // The 0xEE fill makes an output byte left unwritten show up in the comparison.
    Bytes ecc(6, 0xEE);
    ECC_Monahans_6BYTE(data.data(), ecc.data(), mode);
    return ecc;
}

// Word formation, streams, 11-bit addresses and the packing, one bit at a time.
Bytes MonahansBitwise(const Bytes& d, u8 mode) {
    u64 packed = 0;
    for (u32 stream = 0; stream < 2; ++stream) {
        u32 zero[11] = {}, one[11] = {};
        for (u32 k = 0; k < 256; ++k) {
            // Mode 2 puts the first byte of a pair in the high half of the word, mode 1 in the low
            // half. Bit 0 of byte 0 is therefore word bit 8 in mode 2 but word bit 0 in mode 1.
            const u32 w = mode == 2 ? d[2 * k] * 256u + d[2 * k + 1] : d[2 * k + 1] * 256u + d[2 * k];
            for (u32 e = 0; e < 8; ++e) {
                // Even word bits belong to stream 0 and odd ones to stream 1, so each stream has 8
                // bits per word and 2048 addresses per sector.
                if (!((w >> (2 * e + stream)) & 1)) continue;
                const u32 a = e + 8 * k;
                for (u32 n = 0; n < 11; ++n) ((a >> n) & 1 ? one : zero)[n] ^= 1;
            }
        }
        // The zero parities fill bits 0 to 21 and the one parities bits 22 to 43, with the two
        // streams interleaved. For bit 0 of byte 0 in mode 2 the address is 4, so one[2] lands on
        // bit 26 and gives the 0x04 in the fourth byte.
        for (u32 n = 0; n < 11; ++n) {
            packed |= u64(zero[n]) << (2 * n + stream);
            packed |= u64(one[n]) << (2 * (11 + n) + stream);
        }
    }
    Bytes ecc(6);
    for (u32 i = 0; i < 6; ++i) ecc[i] = u8(packed >> (8 * i));
    return ecc;
}

TEST(MonahansSixByteCode, WorkedVectors) {
    Bytes zeros(512, 0), ones(512, 0xFF), firstBit(512, 0), lastBit(512, 0), ramp(512);
    firstBit[0] = 0x01;
    lastBit[511] = 0x80;
    // Equal bytes lie 256 apart, so their addresses differ in bit 10 alone and the lower parities
    // cancel. Bit 10 cancels too, since each bit position is set 128 times in 0..255.
    for (u32 i = 0; i < 512; ++i) ramp[i] = u8(i);
    const Bytes none(6, 0);
    struct Case {
        const char* what;
        // A reference, not a copy, so the sectors above must outlive the table.
        const Bytes& data;
        u8 mode;
        Bytes expect;
    } cases[] = {
        {"zeros, 8-bit", zeros, 1, none},
        {"zeros, 16-bit", zeros, 2, none},
        {"ones, 8-bit", ones, 1, none},
        {"ones, 16-bit", ones, 2, none},
        {"bit 0 of byte 0, 16-bit", firstBit, 2, {0x45, 0x55, 0x15, 0x04, 0x00, 0x00}},
        {"bit 0 of byte 0, 8-bit", firstBit, 1, {0x55, 0x55, 0x15, 0x00, 0x00, 0x00}},
        {"bit 7 of byte 511, 16-bit", lastBit, 2, {0x20, 0x00, 0x80, 0xA2, 0xAA, 0x0A}},
        {"0..255 twice, 8-bit", ramp, 1, none},
        {"0..255 twice, 16-bit", ramp, 2, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Monahans(c.data, c.mode), c.expect);
    }
}

TEST(MonahansSixByteCode, RandomSectorsMatchTheBitwiseFormAndStayUnchanged) {
    for (u32 seed = 1; seed <= 20; ++seed) {
        const Bytes data = Random(512, seed);
        const Bytes before = data;
        for (u8 mode : {1, 2}) {
            const Bytes ecc = Monahans(data, mode);
            EXPECT_EQ(ecc, MonahansBitwise(data, mode)) << "seed " << seed << " mode " << int(mode);
            // Only 44 bits are used, which leaves the top four bits of the last byte clear.
            EXPECT_EQ(ecc[5] & 0xF0, 0);
        }
        EXPECT_EQ(data, before);
    }
}

// DclEccGenerate as its definition states it: a column-parity table per
// byte value and the line words touched by the odd-parity bytes.
u32 DclReference(const u8* d, u32 count) {
    auto parity = [](u32 v) { return u32(__builtin_popcount(v) & 1); };
    // Starting from all ones makes blank or empty input give 0xFFFFFFFF.
    u32 col = 0xFF, lineOne = 0xFFFFFFFF, lineZero = 0xFFFFFFFF;
    for (u32 i = 0; i < count; ++i) {
        const u32 v = d[i];
        const u32 t = parity(v & 0x55) | parity(v & 0xAA) << 1 | parity(v & 0x33) << 2 | parity(v & 0xCC) << 3 |
                      parity(v & 0x0F) << 4 | parity(v & 0xF0) << 5 | parity(v) << 6;
        col ^= t;
        // Bit 6 is the parity of the whole byte. A byte with an even number of set bits would flip
        // each line bit an even number of times, so it is left out.
        if (t & 0x40) {
            lineOne ^= i;
            lineZero ^= ~i;
        }
    }
    u32 l = 0;
    for (u32 k = 0; k < 16; ++k) l |= ((lineZero >> k) & 1) << (2 * k) | ((lineOne >> k) & 1) << (2 * k + 1);
    // The shift drops the top six line bits, so 13 index bits survive and the index counts modulo
    // 8192. For d[0] = 0x01, l is 0xAAAAAAAA and col is 0xAA, which again packs to 0xAAAAAAAA.
    return (l << 6) | (col & 0x3F);
}

// NANDCalcSwEcc bit by bit, the byte index modulo 512.
u32 SwEccReference(const u8* d, u32 count) {
    u32 one = 0, zero = 0;
    for (u32 i = 0; i < count; ++i)
        for (u32 b = 0; b < 8; ++b) {
            if (!((d[i] >> b) & 1)) continue;
            // The mask keeps addresses within 12 bits, so byte 512 shares the addresses of byte 0
            // and equal bytes there cancel.
            const u32 a = b + 8 * (i & 0x1FF);
            for (u32 n = 0; n < 12; ++n) ((a >> n) & 1 ? one : zero) ^= 1u << n;
        }
    // For d[0] = 0x02 the address is 1: one is 0x001 and zero is 0xFFE, packed as 0x00FFE001.
    return one | zero << 12;
}

Bytes SectorWith(u32 index, u8 value) {
    Bytes d(512, 0);
    d[index] = value;
    return d;
}

TEST(FlashFxHammingCodes, WorkedVectors) {
    const Bytes zeros(512, 0), ones(512, 0xFF);
    struct Case {
        const char* what;
        Bytes data;
        u32 count;
        u32 dcl;
        u32 sw;  // ~0u: no vector
    } cases[] = {
        {"zeros", zeros, 512, 0xFFFFFFFF, 0},
        {"ones", ones, 512, 0xFFFFFFFF, 0},
        {"empty", zeros, 0, 0xFFFFFFFF, ~0u},
        {"d[0] = 0x01", SectorWith(0, 0x01), 512, 0xAAAAAAAA, 0x00FFF000},
        {"d[511] = 0x80", SectorWith(511, 0x80), 512, 0xAA555555, ~0u},
        {"d[0] = 0x03", SectorWith(0, 0x03), 512, 0xFFFFFFFC, ~0u},
        {"d[256] = 0x01", SectorWith(256, 0x01), 512, DclReference(SectorWith(256, 1).data(), 512), 0x007FF800},
        {"d[0] = 0x02", SectorWith(0, 0x02), 512, DclReference(SectorWith(0, 2).data(), 512), 0x00FFE001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DclEccGenerate(c.data.data(), c.count), c.dcl);
        // The marker cannot clash with a real result, because this code fills 24 bits only.
        if (c.sw != ~0u) {
            EXPECT_EQ(NANDCalcSwEcc(c.data.data(), c.count), c.sw);
        }
    }
}

TEST(FlashFxHammingCodes, RandomDataOfAnyLengthMatchesTheDefinitions) {
    // The lengths fall on both sides of 512, where one index wraps, and 9000 passes 8192, where
    // the other does.
    for (u32 count : {1u, 100u, 256u, 511u, 512u, 513u, 1000u, 2048u, 5000u, 9000u}) {
        const Bytes data = Random(count, count);
        EXPECT_EQ(DclEccGenerate(data.data(), count), DclReference(data.data(), count)) << count;
        EXPECT_EQ(NANDCalcSwEcc(data.data(), count), SwEccReference(data.data(), count)) << count;
    }
}

TEST(FlashFxHammingCodes, HeaderPackingTakesBits14To21Then6To13ThenTheColumns) {
    u8 out[3];
    DclEccPack3(0x12345678, out);
    EXPECT_EQ(out[0], u8(0x12345678 >> 14));
    EXPECT_EQ(out[1], u8(0x12345678 >> 6));
    // The six column bits move up by two and the two free low bits are set: 0x78 gives 0xE3.
    EXPECT_EQ(out[2], u8(0x78 << 2 | 3));
}

}  // namespace
