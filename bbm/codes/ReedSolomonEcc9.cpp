#include "ReedSolomonEcc9.h"

constexpr ReedSolomonTables<9, 8> kReedSolomonGf9R8 =
    MakeReedSolomonTables<9, 8>(BinaryGaloisField(9, 0x211), 1);

static_assert(kReedSolomonGf9R8.generator[8] == 1, "monic generator of roots alpha^1..alpha^8");

namespace {
constexpr ReedSolomon::Packing kHighFirstBit0{false, true};
}

void ReedSolomonEcc9::Encode(const u8* sector, u8 parity[kParityBytes]) {
    // The code works on the complemented bit string: complement a copy of
    // the message, encode, complement the result.
    u8 message[kMessageBytes];
    for (u32 i = 0; i < kMessageBytes; ++i) message[i] = u8(~sector[i]);
    ReedSolomon::Encode(kReedSolomonGf9R8, message, kMessageBytes, parity, ReedSolomon::Feed::PackedBit0First,
                        kHighFirstBit0);
    for (u32 i = 0; i < kParityBytes; ++i) parity[i] = u8(~parity[i]);
}

void ReedSolomonEcc9::EncodeInPlace(u8* sector) { Encode(sector, sector + kParityOffset); }
