// The 16-bit parity code of a 256-byte chunk that bad-block table pages of
// the skip-style table schemes carry in their spare area: a packing of the
// line and column parities (NandHammingEcc). Bits 0-10 are CP1, CP3, CP5,
// LP1, LP3, ..., LP15 (the parities of the bits whose address has bit k
// set), bit 12 CP0, bit 13 CP2, bit 15 the parity of bits 1-10 and 13;
// bits 11 and 14 are zero. Stored low byte first.
#pragma once

#include "Types.h"

u16 NandEcc1Code(const u8* chunk256);
// The code of each 256-byte chunk of `chunks` chunks, two bytes per chunk
// from `out`, low byte first.
void PutNandEcc1Codes(const u8* data, u32 chunks, u8* out);
