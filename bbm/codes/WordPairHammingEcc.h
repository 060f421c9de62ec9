// A packing of the line and column parity code (NandHammingEcc) over a
// 512-byte sector read as 256 16-bit words, word w made of bytes 2w (more
// significant) and 2w + 1, bit j of word w at address 16w + j. Each output
// byte holds four address bits as pairs (not P1(k), not P0(k)), the highest
// k in bits 7 and 6:
//   out[0] = k 11..8, out[1] = k 7..4, out[2] = k 3..0.
// All-0x00 and all-0xFF sectors give FF FF FF.
#pragma once

#include "Types.h"

void WordPairHamming512(const u8* sector, u8 out[3]);
