// The Reed-Solomon code of 528-byte sectors: GF(2^10) with x^10 + x^3 + 1,
// roots alpha^1 .. alpha^8 (eight 10-bit parity symbols), one data byte per
// symbol, data byte 0 the highest coefficient. The ten parity bytes are the
// 80-bit string of P[0] .. P[7], each symbol lowest bit first, filling each
// byte from bit 0; they are stored as computed.
#pragma once

#include "ReedSolomonEncoder.h"

extern const ReedSolomonTables<10, 8> kReedSolomonGf10R8;

class ReedSolomonEcc10 {
public:
    static constexpr u32 kDataBytes = 512;
    static constexpr u32 kParityBytes = 10;

    // The parity of `bytes` data bytes (512 in a sector).
    static void Encode(const u8* data, u8 parity[kParityBytes], u32 bytes = kDataBytes);
    // True when the stored parity is the one of the data as read.
    static bool Check(const u8* data, const u8 stored[kParityBytes], u32 bytes = kDataBytes);
};
