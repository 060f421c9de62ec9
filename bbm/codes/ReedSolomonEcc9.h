// The Reed-Solomon code the NAND controller keeps in the spare bytes of each
// 528-byte sector: GF(2^9) with x^9 + x^4 + 1, roots alpha^1 .. alpha^8
// (eight 9-bit parity symbols = nine bytes). The message is sector bytes
// 0..518 read as a bit string, bit 0 of byte 0 first, every bit complemented,
// cut into 9-bit symbols (the last one the three high bits of byte 518). The
// 72 parity bits continue that string, P[7] first, each symbol lowest bit
// first, and are stored complemented, so an erased sector carries nine 0xFF
// bytes and reads back as a valid codeword.
#pragma once

#include "ReedSolomonEncoder.h"

extern const ReedSolomonTables<9, 8> kReedSolomonGf9R8;

class ReedSolomonEcc9 {
public:
    static constexpr u32 kSectorBytes = 528;
    static constexpr u32 kMessageBytes = 519;  // sector bytes 0..518
    static constexpr u32 kParityOffset = 519;  // parity in sector bytes 519..527
    static constexpr u32 kParityBytes = 9;

    // The nine check bytes of sector bytes 0..518 at `sector`.
    static void Encode(const u8* sector, u8 parity[kParityBytes]);
    // Writes the check bytes into the sector's bytes 519..527.
    static void EncodeInPlace(u8* sector);
};
