// Two 32-bit packings of the line and column parities (NandHammingEcc) that
// table pages of the skip-style schemes carry.
#pragma once

#include "Types.h"

// The XOR, over every set data bit with bit address k (8 x byte + bit), of
// 0xFFFF x (k + 1) modulo 2^32. For k below 65,536 that product is
// k << 16 | (~k & 0xFFFF), so the word is X << 16 | (X or ~X) & 0xFFFF, X the
// XOR of the set bits' addresses (the P1 parities) and ~X taken when an odd
// number of bits is set. `bytes` up to 8,192.
u32 BitAddressCheckWord(const u8* data, u32 bytes);

// The code word of a management page half (128 bytes) or of one 4-byte
// table entry: 0x00, then [0, 0, CP5 ... CP0], then [0, 0, LP13 ... LP8],
// then [LP7 ... LP0], each byte most significant bit first, nothing
// inverted. The line parities of byte-index bits the data does not have
// are 0.
u32 ManagementCodeWord(const u8* data, u32 bytes);
