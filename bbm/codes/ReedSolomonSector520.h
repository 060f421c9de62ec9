// The Reed-Solomon code of a file-system system-block sector: GF(2^10) with
// x^10 + x^3 + 1, roots alpha^0 .. alpha^5 (six 10-bit parity symbols) over
// 520 bytes. Each byte is one symbol: the byte with its bit order reversed,
// shifted up by two (bit 0 of the byte is symbol bit 9, bits 1 and 0 of the
// symbol are zero). The eight parity bytes are a 64-bit string, filled from
// bit 7 of byte 0: four zero bits, then P[5] down to P[0], each symbol from
// its bit 0 up.
#pragma once

#include "ReedSolomonEncoder.h"

extern const ReedSolomonTables<10, 6> kReedSolomonGf10R6;

class ReedSolomonSector520 {
public:
    static constexpr u32 kDataBytes = 520;
    static constexpr u32 kParityBytes = 8;

    // The parity of the kDataBytes bytes at `data`, as stored after them.
    static void Encode(const u8* data, u8 parity[kParityBytes]);
};
