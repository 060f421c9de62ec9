// The 4-bit-correcting BCH code of a 528-byte sector (512 main bytes, then
// 16 spare bytes) on the MediaTek V310 layout: the GF(2^13) t = 4 code over
// bytes 0..519, each byte fed from bit 0, its 52 parity bits stored from
// bit 0 of byte 520 on, highest degree first. Bytes 520..525 take 48 bits,
// the low nibble of byte 526 the last four; its high nibble and byte 527
// keep what they hold.
#pragma once

#include "Types.h"

class MtkSectorBch {
public:
    static constexpr u32 kSectorBytes = 528;
    static constexpr u32 kCoveredBytes = 520;

    // Writes the sector's parity in place.
    static void Encode(u8* sector);
};
