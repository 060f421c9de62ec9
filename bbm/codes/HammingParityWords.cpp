#include "HammingParityWords.h"

#include "NandHammingEcc.h"

void HammingParityWords::Encode(const u8* sector, u8 out[kCodeBytes]) {
    const NandHammingEcc ecc(sector, kSectorBytes);
    u32 w0 = 0, w1 = 0;
    for (u32 k = 0; k < 12; ++k) {
        w0 |= u32(ecc.P0(k)) << k;
        w1 |= u32(ecc.P1(k)) << k;
    }
    out[0] = u8(~(w1 >> 8));
    out[1] = u8(~w1);
    out[2] = u8(~(w0 >> 8));
    out[3] = u8(~w0);
}
