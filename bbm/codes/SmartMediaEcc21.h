// The SmartMedia packing of the line and column parity code of a 256-byte
// sector (NandHammingEcc): three bytes, each stored inverted,
//   first  = LP15 .. LP8
//   second = LP7 .. LP0
//   third  = CP5 .. CP0, then bits 1 and 0 set
// (each from bit 7 down). A reader finds a single flipped data bit from the
// 11 parity pairs.
#pragma once

#include "Types.h"

void SmartMediaEcc21(const u8* data, u8* first, u8* second, u8* third);
