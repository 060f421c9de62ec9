#include "Bch4BitsM13.h"

#include "BchEncoder.h"

constexpr BchTables<1> kBchGf13AltT4 = MakeBchTables<1>(BchGenerator::FromField(13, 0x2E91, 4));

static_assert(kBchGf13AltT4.degree == 52, "degree m * t");

bool BCH_4bits_m13(const u8* data, u8* ecc, u32 dataLen, u32 eccLen) {
    constexpr u32 kPackedBytes = 7;  // 52 bits, the last nibble zero
    if (!ecc || eccLen < kPackedBytes) return false;
    for (u32 i = 0; i < eccLen; ++i) ecc[i] = 0;
    BchEncoder::Encode(kBchGf13AltT4, data, dataLen, ecc);
    return true;
}
