#include "WordHammingEcc.h"

#include "NandHammingEcc.h"

void WordHammingEcc512(const u8* data, u8 out[3]) {
    const NandHammingEcc code(data, 512);
    // V = LP17 .. LP0 CP5 .. CP0, LP17 most significant.
    u32 v = 0;
    for (int n = 17; n >= 0; --n) v = v << 1 | (code.LP(u32(n)) ? 1u : 0u);
    for (int n = 5; n >= 0; --n) v = v << 1 | (code.CP(u32(n)) ? 1u : 0u);
    const u32 rotated = ~((v << 4 | v >> 20) & 0xFFFFFF);
    out[0] = u8(rotated >> 16);
    out[1] = u8(rotated);
    out[2] = u8(rotated >> 8);
}
