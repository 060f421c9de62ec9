#include "GenerateECCandCRC_512.h"

#include "ByteOrder.h"
#include "Crc.h"
#include "NandHammingEcc.h"

namespace {

constexpr u32 kSectorBytes = 512;
constexpr u32 kGroupReversed = 3;  // index XOR that reverses each 4-byte group
constexpr u32 kAddressBits = 12;   // bit addresses of 512 bytes
constexpr Crc kCrc16Mcrf4xx(Crc::Model{16, 0x1021, 0xFFFF, true, true, 0});

}  // namespace

SectorEccCrc GenerateECCandCRC_512(const u8* sector) {
    const NandHammingEcc code(sector, kSectorBytes, kGroupReversed);
    u32 word = 0;
    for (u32 k = 0; k < kAddressBits; ++k) word |= u32(code.P1(k)) << k | u32(code.P0(k)) << (16 + k);

    u8 reversed[kSectorBytes];
    for (u32 i = 0; i < kSectorBytes; ++i) reversed[i] = sector[i ^ kGroupReversed];
    return SectorEccCrc{word, u8(kCrc16Mcrf4xx.Compute(reversed, kSectorBytes))};
}

void PutSectorCheck(const u8* sector, u8 out[kSectorCheckBytes]) {
    const SectorEccCrc check = GenerateECCandCRC_512(sector);
    out[0] = 0x00;
    for (u32 i = 1; i < 4; ++i) out[i] = check.crcByte;
    for (u32 at = 4; at < kSectorCheckBytes; at += 4) ByteOrder::PutLe32(out + at, check.parityWord);
}
