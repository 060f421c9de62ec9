#include "Monahans_BCH.h"

#include "BchEncoder.h"

namespace {

constexpr u32 kGf15Poly = 0x8003;  // x^15 + x + 1
// Eight bytes folded a step, through 64 KB of constant tables.
constexpr BchTables<4> kBchGf15T16 = MakeBchTables<4>(BchGenerator::FromField(15, kGf15Poly, 16));
static_assert(kBchGf15T16.degree == 240, "degree m * t");

constexpr BchEncoder::Packing kFromX0Msb{false, true, 0, false};

}  // namespace

void CalBootRomEcc(const u8* data, u8* ecc) {
    BchEncoder::Encode(kBchGf15T16, data, kBootRomEccDataBytes, ecc, BchEncoder::None, BchEncoder::LsbFirst,
                       kFromX0Msb);
}
