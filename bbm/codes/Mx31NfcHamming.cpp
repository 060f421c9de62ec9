#include "Mx31NfcHamming.h"

#include "NandHammingEcc.h"

void parity_code(u8 byte, int bits[9]) {
    int all = 0;
    for (int i = 0; i < 8; ++i) {
        bits[i] = (byte >> i) & 1;
        all ^= bits[i];
    }
    bits[8] = all;
}

u32 make_ecc_512byte(const u8* data) {
    const NandHammingEcc ecc(data, 512);
    u32 code = 0;
    for (u32 n = 0; n < 16; ++n) code |= u32(ecc.LP(2 + n)) << n;
    for (u32 n = 0; n < 6; ++n) code |= u32(ecc.CP(n)) << (16 + n);
    code |= u32(ecc.LP(0)) << 22 | u32(ecc.LP(1)) << 23;
    return ~code & 0xFFFFFFu;
}

u32 make_ecc_3byte(const u8* data) {
    const NandHammingEcc ecc(data, 3);
    u32 code = u32(ecc.LP(2)) | u32(ecc.LP(3)) << 1;
    for (u32 n = 0; n < 6; ++n) code |= u32(ecc.CP(n)) << (2 + n);
    code |= u32(ecc.LP(0)) << 8 | u32(ecc.LP(1)) << 9;
    return ~code & 0x3FFu;
}
