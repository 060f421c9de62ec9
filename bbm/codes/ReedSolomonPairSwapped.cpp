#include "ReedSolomonPairSwapped.h"

#include "ReedSolomonEcc10.h"

void ReedSolomonPairSwapped::Encode(const u8* message, u8 parity[kParityBytes]) {
    u8 swapped[kMessageBytes];
    for (u32 k = 0; k < kMessageBytes; k += 2) {
        swapped[k] = message[k + 1];
        swapped[k + 1] = message[k];
    }
    u8 packed[kParityBytes];
    ReedSolomon::Encode(kReedSolomonGf10R8, swapped, kMessageBytes, packed, ReedSolomon::Feed::Bytes,
                        ReedSolomon::kHighFirstBit7);
    // Each 16-bit word low byte first.
    for (u32 k = 0; k < kParityBytes; k += 2) {
        parity[k] = packed[k + 1];
        parity[k + 1] = packed[k];
    }
}
