#include "SectorParityEcc.h"

#include "NandHammingEcc.h"

void SectorParityEcc512(const u8* data, u8 out[4]) {
    const NandHammingEcc code(data, 512);
    code.Pack3(out, true);
    // Every data bit has address bit 0 either clear or set, so the two
    // halves of any parity pair together cover all bits.
    const bool total = code.P0(0) != code.P1(0);
    out[3] = total ? 0xA0 : 0xF0;
}
