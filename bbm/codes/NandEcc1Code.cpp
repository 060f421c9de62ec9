#include "NandEcc1Code.h"

#include "ByteOrder.h"
#include "NandHammingEcc.h"

u16 NandEcc1Code(const u8* chunk256) {
    const NandHammingEcc ecc(chunk256, 256);
    u32 code = 0;
    for (u32 k = 0; k <= 10; ++k) code |= u32(ecc.P1(k)) << k;
    code |= u32(ecc.P0(0)) << 12 | u32(ecc.P0(1)) << 13;
    u32 check = (code >> 1 & 0x3FF) | (code >> 13 & 1) << 10;
    check ^= check >> 8;
    check ^= check >> 4;
    check ^= check >> 2;
    check ^= check >> 1;
    code |= (check & 1) << 15;
    return u16(code);
}

void PutNandEcc1Codes(const u8* data, u32 chunks, u8* out) {
    for (u32 m = 0; m < chunks; ++m) ByteOrder::PutLe16(out + 2 * m, NandEcc1Code(data + 256 * m));
}
