// The BCH codes shared by several schemes, as constant tables for
// BchEncoder. A code that only one scheme uses is stated in that scheme's
// own code file in the same way.
#pragma once

#include "BchGenerator.h"

// GF(2^13) with x^13 + x^4 + x^3 + x + 1, correcting t = 4, 8 and 12 bits
// (generators of degree 52, 104 and 156; tables of 16, 32 and 48 KB).
extern const BchTables<1> kBchGf13T4;
extern const BchTables<2> kBchGf13T8;
extern const BchTables<3> kBchGf13T12;

constexpr u32 kGf13Poly = 0x201B;
