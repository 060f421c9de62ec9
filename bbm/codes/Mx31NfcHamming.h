// The Hamming codes a NAND controller of the MX31 kind keeps in each
// 528-byte sector: three bytes over the 512 data bytes and two bytes over the
// first three free spare bytes. Both are packings of the NandHammingEcc line
// and column parities, every bit complemented, so an erased or all-zero
// sector gives all ones. Callers store a result low byte first.
#pragma once

#include "Types.h"

// bits[i] = bit i of `byte` (bit 0 least significant), bits[8] = the XOR of all eight.
void parity_code(u8 byte, int bits[9]);
// 512 bytes; bits 0..23: LP2..LP9, LP10..LP17, CP0..CP5, LP0, LP1 (lowest bit first), complemented.
u32 make_ecc_512byte(const u8* data);
// 3 bytes; bits 0..9: LP2, LP3, CP0..CP5, LP0, LP1 (lowest bit first), complemented.
u32 make_ecc_3byte(const u8* data);
