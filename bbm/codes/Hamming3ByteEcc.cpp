#include "Hamming3ByteEcc.h"

#include "NandHammingEcc.h"

void Hamming3ByteEcc512(const u8* sector, bool swapWordBytes, u8 out[3]) {
    const NandHammingEcc ecc(sector, 512, swapWordBytes ? 1 : 0);
    u32 p0 = 0, p1 = 0;
    for (u32 k = 0; k < 12; ++k) {
        p0 |= u32(ecc.P0(k)) << k;
        p1 |= u32(ecc.P1(k)) << k;
    }
    out[0] = u8(p0);
    out[1] = u8(p1);
    out[2] = u8((p1 >> 8) << 4 | (p0 >> 8));
}
