// The check of a 512-byte sector that the reserved-block layout with a
// device header writes into the sector's 16-byte spare chunk. The sector is
// taken as 128 groups of four bytes, each group in reverse order (bytes 3, 2,
// 1, 0, 7, 6, 5, 4, ...); over that byte order
// - W, the parity word: bits 0-11 the XOR of the bit addresses a (8 x byte
//   index + bit) of all set bits, bits 16-27 the XOR of 4095 - a over the
//   same bits, the rest zero; in NandHammingEcc's terms bit k = P1(k) and
//   bit 16 + k = P0(k);
// - C, the low byte of CRC-16/MCRF4XX (polynomial 0x1021 fed bit 0 first,
//   initial value 0xFFFF, no final XOR).
// An all-zero and an all-0xFF sector both give W = 0; C is 0x68 and 0x96.
#pragma once

#include "Types.h"

struct SectorEccCrc {
    u32 parityWord;
    u8 crcByte;
};

constexpr u32 kSectorCheckBytes = 16;

// Reads exactly 512 bytes of `sector`.
SectorEccCrc GenerateECCandCRC_512(const u8* sector);

// The 16-byte spare chunk: 0x00, C three times, then W little-endian three
// times.
void PutSectorCheck(const u8* sector, u8 out[kSectorCheckBytes]);
