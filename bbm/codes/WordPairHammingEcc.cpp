#include "WordPairHammingEcc.h"

#include "NandHammingEcc.h"

namespace {

// Pairs (not P1(k), not P0(k)) for k = top .. top - 3, from bit 7 down.
u8 PairByte(const NandHammingEcc& parity, u32 top) {
    u8 byte = 0;
    for (u32 i = 0; i < 4; ++i) {
        const u32 k = top - i;
        byte = u8(byte << 2 | (parity.P1(k) ? 0 : 2) | (parity.P0(k) ? 0 : 1));
    }
    return byte;
}

}  // namespace

void WordPairHamming512(const u8* sector, u8 out[3]) {
    // The word address of a bit is its byte address with bit 3 flipped: the
    // code reads byte i from sector[i ^ 1].
    const NandHammingEcc parity(sector, 512, 1);
    out[0] = PairByte(parity, 11);
    out[1] = PairByte(parity, 7);
    out[2] = PairByte(parity, 3);
}
