#include "FlashFxHammingEcc.h"

#include <cstring>

#include "NandHammingEcc.h"

namespace {

constexpr u32 kSector = 512;
constexpr u32 kSectorAddressBits = 12;  // 3 bit-position bits + 9 byte-index bits

// P0(k) and P1(k) of `count` bytes for address bits k = 0..31, composed from
// the codes of whole 512-byte sectors: zero bytes add nothing to any parity,
// so a short last sector is coded zero-padded; an address bit above the
// sector's is a bit of the sector number, so it takes the sector's overall
// parity into P1 or P0 by that bit.
struct Parities {
    u32 p0 = 0;
    u32 p1 = 0;
};

Parities SectorParities(const u8* data, u32 count) {
    Parities out;
    for (u32 sector = 0, at = 0; at < count; ++sector, at += kSector) {
        const u32 bytes = count - at < kSector ? count - at : kSector;
        u8 padded[kSector];
        const u8* source = data + at;
        if (bytes < kSector) {
            std::memset(padded, 0, sizeof padded);
            std::memcpy(padded, source, bytes);
            source = padded;
        }
        const NandHammingEcc code(source, kSector);
        for (u32 k = 0; k < kSectorAddressBits; ++k) {
            out.p0 ^= u32(code.P0(k)) << k;
            out.p1 ^= u32(code.P1(k)) << k;
        }
        if (code.P0(0) != code.P1(0)) {  // odd parity of the sector's data
            const u32 high = ~0u << kSectorAddressBits;
            const u32 sectorBits = sector << kSectorAddressBits;
            out.p1 ^= sectorBits & high;
            out.p0 ^= ~sectorBits & high;
        }
    }
    return out;
}

// Bits 0..15 of `v` spread to the even bit positions 0..30.
u32 SpreadEven16(u32 v) {
    v &= 0xFFFF;
    v = (v | v << 8) & 0x00FF00FF;
    v = (v | v << 4) & 0x0F0F0F0F;
    v = (v | v << 2) & 0x33333333;
    v = (v | v << 1) & 0x55555555;
    return v;
}

}  // namespace

u32 DclEccGenerate(const u8* data, u32 count) {
    const Parities p = SectorParities(data, count);
    return ~(SpreadEven16(p.p0) | SpreadEven16(p.p1) << 1);
}

u32 NANDCalcSwEcc(const u8* data, u32 count) {
    const Parities p = SectorParities(data, count);
    const u32 low = (1u << kSectorAddressBits) - 1;
    return (p.p1 & low) | (p.p0 & low) << kSectorAddressBits;
}

void DclEccPack3(u32 code, u8 out[3]) {
    out[0] = u8(code >> 14);
    out[1] = u8(code >> 6);
    out[2] = u8(code << 2 | 3);
}
