// The three-byte code the HiFFS map pages carry over the spare area's six tag
// bytes: two bytes of folded parities over the first four tag bytes (each
// complemented) and the number of zero bits in all six.
#pragma once

#include "Types.h"

// Reads tag[0..5]; writes code[0..2].
void HiFFSSpareTagCode(const u8* tag, u8 code[3]);
