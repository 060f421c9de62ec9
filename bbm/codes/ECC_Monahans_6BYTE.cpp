#include "ECC_Monahans_6BYTE.h"

#include <cstring>

#include "NandHammingEcc.h"

namespace {

constexpr u32 kWords = 256;
constexpr u32 kStreamParities = 11;  // address bits: 3 within the stream byte, 8 of the word index

// The 22 parities of one stream: bit j = P0(j) for j < 11, P1(j - 11) above.
u32 StreamCode(const u8* stream) {
    const NandHammingEcc code(stream, kWords);
    u32 bits = 0;
    for (u32 n = 0; n < kStreamParities; ++n)
        bits |= u32(code.P0(n)) << n | u32(code.P1(n)) << (kStreamParities + n);
    return bits;
}

// Bits 0..21 of `v` spread to the even bit positions 0..42.
u64 SpreadEven(u32 v) {
    u64 x = v;
    x = (x | x << 16) & 0x0000FFFF0000FFFFull;
    x = (x | x << 8) & 0x00FF00FF00FF00FFull;
    x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | x << 2) & 0x3333333333333333ull;
    x = (x | x << 1) & 0x5555555555555555ull;
    return x;
}

}  // namespace

void ECC_Monahans_6BYTE(const u8* data, u8* ecc, u8 mode) {
    // stream_split reads each word low byte first, which is mode 1's pairing;
    // mode 2 exchanges the bytes of each pair in the private copy first.
    u8 copy[2 * kWords];
    std::memcpy(copy, data, sizeof copy);
    if (mode == 2)
        for (u32 k = 0; k < kWords; ++k) {
            const u8 first = copy[2 * k];
            copy[2 * k] = copy[2 * k + 1];
            copy[2 * k + 1] = first;
        }
    u16 words[kWords];
    std::memcpy(words, copy, sizeof words);
    u8 odd[kWords], even[kWords];
    stream_split(words, odd, even);

    const u64 packed = SpreadEven(StreamCode(even)) | SpreadEven(StreamCode(odd)) << 1;
    for (u32 i = 0; i < 6; ++i) ecc[i] = u8(packed >> (8 * i));
}
