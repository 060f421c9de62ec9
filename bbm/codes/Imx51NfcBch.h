// The BCH check bytes a NAND controller of the MX51 kind keeps per sector:
// BCH over GF(2^13) (x^13 + x^4 + x^3 + x + 1), the sector read as
// little-endian 16-bit words from bit 15 down with every bit complemented,
// the remainder from its highest coefficient down, complemented and padded
// with one bits to whole 16-bit words, each word stored low byte first.
// An erased sector thus gives erased check bytes.
#pragma once

#include "Types.h"

// t = 8 over 524 bytes: ecc[0..13], then ecc[14] = ecc[15] = 0x00.
void ECC_Skip_MX51_14BYTE(const u8* data, u8* ecc);
// t = 4 over 520 bytes: ecc[0..7].
void ECC_Skip_iMX51_8BYTE(const u8* data, u8* ecc);
