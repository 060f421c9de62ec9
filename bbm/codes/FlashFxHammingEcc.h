// The two line-and-column Hamming forms of the FlashFX layouts, packings of
// the sector parities of NandHammingEcc (bit address a = 8 x byte index +
// bit; P0(k) / P1(k) the parity of the bits whose address bit k is 0 / 1).
//
// DclEccGenerate: inverted and interleaved, bit 2k = NOT P0(k), bit 2k + 1 =
// NOT P1(k) for k = 0..15: bits 0..5 NOT CP0..CP5, bit 6 + m NOT LP(m). Over
// 512 bytes bits 24, 26, 28, 30 hold the inverted parity of all data and
// bits 25, 27, 29, 31 are one. Zero bytes give 0xFFFFFFFF.
//
// NANDCalcSwEcc: plain, the byte index counted modulo 512: bit n = P1(n) and
// bit 12 + n = P0(n) for n = 0..11, bits 24..31 zero.
#pragma once

#include "Types.h"

// Both read exactly `count` bytes (any count, 0 included).
u32 DclEccGenerate(const u8* data, u32 count);
u32 NANDCalcSwEcc(const u8* data, u32 count);

// The three bytes a FlashFX 4.1 header page stores for a sector whose
// DclEccGenerate code is `code`: bits 14..21, bits 6..13, then bits 0..5
// above two set bits (NOT LP15..LP8, NOT LP7..LP0, NOT CP5..CP0 1 1).
void DclEccPack3(u32 code, u8 out[3]);
