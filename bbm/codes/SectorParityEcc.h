// A four-byte sector code of the reserved-block family's control pages: the
// inverted three-byte code of EccGen3 (LP7..LP0, LP15..LP8, CP5..CP0 LP17
// LP16), then a byte that carries the parity T of all 4096 data bits,
// complemented, in bits 6 and 4: from bit 7 down 1, !T, 1, !T, 0, 0, 0, 0
// (0xF0 for even, 0xA0 for odd data).
#pragma once

#include "Types.h"

// Reads exactly 512 bytes of `data`; writes out[0..3].
void SectorParityEcc512(const u8* data, u8 out[4]);
