// The 30 check bytes a boot ROM of this family checks on its table page:
// binary BCH over GF(2^15) (x^15 + x + 1) correcting 16 bits, generator of
// degree 240, over the first 2080 bytes of the page (the 2048-byte main
// area and spare bytes 0..31). Each byte enters bit 0 first, the first bit
// being the highest power of the message; the remainder leaves from x^0
// up, bit 7 of each check byte first.
#pragma once

#include "Types.h"

constexpr u32 kBootRomEccDataBytes = 2080;
constexpr u32 kBootRomEccBytes = 30;

// Reads exactly 2080 bytes of `data`, writes exactly ecc[0..29]. Reentrant:
// the code is a shared BchEncoder over constant tables.
void CalBootRomEcc(const u8* data, u8* ecc);
