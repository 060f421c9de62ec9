// The line-and-column parity (Hamming) code of a 256- or 512-byte sector,
// and the framework's packings of it that schemes write into spare areas.
//
// Data bits are numbered by their bit address a = 8 x byte index + bit index
// (bit 0 = least significant). For each bit k of the address, P0(k) is the
// XOR of the data bits whose address bit k is 0 and P1(k) of those whose
// address bit k is 1. Column parities: CP0 = P0(0), CP1 = P1(0), CP2 = P0(1),
// CP3 = P1(1), CP4 = P0(2), CP5 = P1(2). Line parities: LP(2j) = P0(3 + j),
// LP(2j + 1) = P1(3 + j). A single flipped bit flips one parity of each pair,
// which is how a reader finds it.
#pragma once

#include "Types.h"

class NandHammingEcc {
public:
    // The parities of `bytes` bytes (256 or 512). Byte index i of the code is
    // read from data[i ^ indexXor]: 0 takes the bytes in order, 3 takes every
    // 4-byte group reversed (a buffer of big-endian 32-bit words consumed
    // from the least significant end).
    NandHammingEcc(const u8* data, u32 bytes, u32 indexXor = 0);

    bool P0(u32 k) const { return (m_p0 >> k) & 1; }
    bool P1(u32 k) const { return (m_p1 >> k) & 1; }
    bool CP(u32 n) const { return (n & 1) ? P1(n / 2) : P0(n / 2); }
    bool LP(u32 n) const { return (n & 1) ? P1(3 + n / 2) : P0(3 + n / 2); }

    // The three-byte packing: byte 0 = LP7..LP0, byte 1 = LP15..LP8,
    // byte 2 = CP5..CP0, LP17, LP16 (each from the most significant bit down),
    // every bit complemented when `invert`.
    void Pack3(u8 out[3], bool invert) const;

private:
    u32 m_p0;  // bit k = P0(k)
    u32 m_p1;  // bit k = P1(k)
};

// Result of EccGen3 and make_ecc_512; callers copy it right after the call.
extern u8 ecc_gen[3];

// Per byte value v: bit 0 parity of v, bit 1 zero, bit 2 parity of bits
// 0,2,4,6, bit 3 of 1,3,5,7, bit 4 of 0,1,4,5, bit 5 of 2,3,6,7, bit 6 of
// bits 0-3, bit 7 of bits 4-7.
extern const u8 (&ByteParityTable)[256];

// The code of 512 bytes, packed into ecc_gen (inverted when `invert`; with
// invert this is the 512-byte form of the SmartMedia layout).
void EccGen3(const u8* data, bool invert);
// The same code over 512 bytes read as 128 big-endian 32-bit words consumed
// from their least significant byte, not inverted, into ecc_gen.
void make_ecc_512(u8* data);
// EccGen3's inverted bytes written to out[0..2]; out[3] untouched.
void EccGen_S(u8* data, u8* out);
// Splits 256 16-bit words (each read low byte first) into the streams of
// their odd and their even bits, one byte per word.
void stream_split(u16* words, u8* odd, u8* even);
// Two 256-byte codes interleaved into a 16-byte spare image.
void yaffs_ECCCalculate(const u8* a, const u8* b, u8* out);
// stream_split of 512 bytes, then yaffs_ECCCalculate(odd, even, out).
void EccGen_IMI6B(u16* words, u8* out);
