// A four-byte packing of the NandHammingEcc parities of a 512-byte sector:
// W1 = the twelve P1(k) as bits k, W0 = the twelve P0(k); the bytes are
// W1 high, W1 low, W0 high, W0 low, each complemented (so the high nibble of
// bytes 0 and 2 is always 0xF, and an erased or all-zero sector gives
// FF FF FF FF).
#pragma once

#include "Types.h"

class HammingParityWords {
public:
    static constexpr u32 kSectorBytes = 512;
    static constexpr u32 kCodeBytes = 4;

    static void Encode(const u8* sector, u8 out[kCodeBytes]);
};
