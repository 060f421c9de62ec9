// The 528-byte sector code of the fixed reserved-block layouts: the
// ReedSolomonEcc10 field and generator (GF(2^10), x^10 + x^3 + 1, roots
// alpha^1 .. alpha^8) over 518 message bytes (the 512 sector bytes and
// spare chunk bytes 0-5), read as byte pairs with the odd byte of each pair
// first, one byte per symbol. The eight parity symbols, highest degree
// first and highest bit first, form an 80-bit string cut into five 16-bit
// words from the top; each word is stored low byte first.
#pragma once

#include "Types.h"

struct ReedSolomonPairSwapped {
    static constexpr u32 kMessageBytes = 518;
    static constexpr u32 kParityBytes = 10;

    // The parity of one 518-byte message.
    static void Encode(const u8* message, u8 parity[kParityBytes]);
};
