#include "ReedSolomonEcc10.h"

constexpr ReedSolomonTables<10, 8> kReedSolomonGf10R8 =
    MakeReedSolomonTables<10, 8>(BinaryGaloisField(10, 0x409), 1);

static_assert(kReedSolomonGf10R8.generator[0] == 836 && kReedSolomonGf10R8.generator[7] == 510 &&
                  kReedSolomonGf10R8.generator[8] == 1,
              "g(x) of roots alpha^1..alpha^8");

void ReedSolomonEcc10::Encode(const u8* data, u8 parity[kParityBytes], u32 bytes) {
    ReedSolomon::Encode(kReedSolomonGf10R8, data, bytes, parity);
}

bool ReedSolomonEcc10::Check(const u8* data, const u8 stored[kParityBytes], u32 bytes) {
    u8 computed[kParityBytes];
    Encode(data, computed, bytes);
    for (u32 i = 0; i < kParityBytes; ++i)
        if (computed[i] != stored[i]) return false;
    return true;
}
