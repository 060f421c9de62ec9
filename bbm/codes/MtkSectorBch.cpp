#include "MtkSectorBch.h"

#include "BchCodes.h"
#include "BchEncoder.h"

namespace {
constexpr BchEncoder::Packing kFromBit0{true, false, 0, false};
}  // namespace

void MtkSectorBch::Encode(u8* sector) {
    u8 parity[7];
    BchEncoder::Encode(kBchGf13T4, sector, kCoveredBytes, parity, BchEncoder::None, BchEncoder::LsbFirst, kFromBit0);
    for (u32 i = 0; i < 6; ++i) sector[kCoveredBytes + i] = parity[i];
    sector[526] = u8((sector[526] & 0xF0) | (parity[6] & 0x0F));
}
