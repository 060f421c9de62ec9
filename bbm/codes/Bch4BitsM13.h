// The 4-bit BCH code of bad-block table pages: GF(2^13) with
// x^13 + x^11 + x^10 + x^9 + x^7 + x^4 + 1, t = 4 (a generator of degree 52).
// The data bytes are fed bit 7 first; the 52 remainder bits fill the parity
// from x^51 down, bit 7 first (bytes 0-5 and the upper half of byte 6); the
// rest of the eccLen bytes stays 0.
#pragma once

#include "BchGenerator.h"

extern const BchTables<1> kBchGf13AltT4;

// dataLen bytes (an even count in every use); eccLen of at least 7 bytes is
// written, a shorter one is refused (false, nothing written).
bool BCH_4bits_m13(const u8* data, u8* ecc, u32 dataLen, u32 eccLen);
