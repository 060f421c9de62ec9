// Systematic Reed-Solomon parity over GF(2^m): the remainder r(x) of
// m(x) * x^R divided by the code's generator (ReedSolomonTables.h), R the
// number of parity symbols, where the first message symbol fed is the
// highest coefficient of m(x). Nothing here corrects data: the schemes only
// write parity and compare it.
//
// An instance is the code's tables plus two choices:
//   - the feed: each message byte one symbol (Bytes), or the message read as
//     a bit string cut into m-bit symbols, bit 0 of byte 0 first and the
//     first bit the symbol's lowest (PackedBit0First; a last short symbol is
//     padded with zero bits);
//   - the packing of P[0..R-1] (P[j] the coefficient of x^j) into bytes: which
//     symbol comes first and whether the bit string fills each byte from bit
//     0 up (each symbol lowest bit first) or from bit 7 down (highest bit
//     first). The bit string is padded with zeros to whole bytes.
//
// Speed: each message symbol costs one row of the tables' product table
// (R XORs), the remainder held in a local array.
#pragma once

#include "ReedSolomonTables.h"
#include "Types.h"

namespace ReedSolomon {

enum class Feed : u8 { Bytes, PackedBit0First };

struct Packing {
    bool lowSymbolFirst = true;  // P[0] first, else P[R-1] first
    bool bit0First = true;       // bytes filled from bit 0, symbols lowest bit first
};
constexpr Packing kLowFirstBit0{true, true};
constexpr Packing kHighFirstBit7{false, false};

constexpr u32 ParityBytes(unsigned bits, unsigned roots) { return (bits * roots + 7) / 8; }

// The remainder symbols P[0..R-1] of `bytes` message bytes.
template <unsigned kBits, unsigned kRoots>
void Remainder(const ReedSolomonTables<kBits, kRoots>& code, const u8* data, u32 bytes, Feed feed, u16* parity) {
    u16 r[kRoots] = {};
    auto step = [&](u32 symbol) {
        const u16* row = code.times[(symbol ^ r[kRoots - 1]) & ((u32(1) << kBits) - 1)];
        for (unsigned j = kRoots - 1; j > 0; --j) r[j] = u16(r[j - 1] ^ row[j]);
        r[0] = row[0];
    };
    if (feed == Feed::Bytes) {
        for (u32 i = 0; i < bytes; ++i) step(data[i]);
    } else {
        u32 acc = 0;
        unsigned held = 0;
        for (u32 i = 0; i < bytes; ++i) {
            acc |= u32(data[i]) << held;
            held += 8;
            while (held >= kBits) {
                step(acc & ((u32(1) << kBits) - 1));
                acc >>= kBits;
                held -= kBits;
            }
        }
        if (held) step(acc);
    }
    for (unsigned j = 0; j < kRoots; ++j) parity[j] = r[j];
}

// Writes ParityBytes(bits, roots) bytes.
void Pack(const u16* parity, unsigned bits, unsigned roots, const Packing& packing, u8* out);

template <unsigned kBits, unsigned kRoots>
void Encode(const ReedSolomonTables<kBits, kRoots>& code, const u8* data, u32 bytes, u8* out,
            Feed feed = Feed::Bytes, const Packing& packing = kLowFirstBit0) {
    u16 parity[kRoots];
    Remainder(code, data, bytes, feed, parity);
    Pack(parity, kBits, kRoots, packing, out);
}

}  // namespace ReedSolomon
