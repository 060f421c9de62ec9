// The three-byte code of a 512-byte sector that the reserved-block family
// and the boot-area file system write into their spare areas: the ordinary
// line and column parities (NandHammingEcc), every bit inverted, packed as
//   byte 0: LP13 LP12 LP11 LP10 LP9 LP8 LP7 LP6
//   byte 1: CP3 CP2 CP1 CP0 LP17 LP16 LP15 LP14
//   byte 2: LP5 LP4 LP3 LP2 LP1 LP0 CP5 CP4
// (each from bit 7 down). Equivalently: the 24-bit value LP17..LP0 CP5..CP0
// rotated left by 4, complemented, sent high byte, low byte, middle byte.
#pragma once

#include "Types.h"

// Reads exactly 512 bytes of `data`; writes out[0..2].
void WordHammingEcc512(const u8* data, u8 out[3]);
