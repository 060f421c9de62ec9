// A three-byte packing of the line and column parities (NandHammingEcc) of a
// 512-byte sector, nothing inverted, over the 12-bit bit address
// a = 8 x byte + bit:
//   byte 0 = P0(7..0), byte 1 = P1(7..0) (bit k = parity k),
//   byte 2 = P1(11..8) in bits 7..4, P0(11..8) in bits 3..0.
// All-0x00 and all-0xFF sectors give 00 00 00.
#pragma once

#include "Types.h"

// Reads exactly 512 bytes of `sector`. `swapWordBytes` takes the sector with
// the two bytes of every 16-bit word exchanged (a 16-bit device's words,
// held high byte first, taken low byte first).
void Hamming3ByteEcc512(const u8* sector, bool swapWordBytes, u8 out[3]);
