#include "MtkSpareCodes.h"

#include "ByteOrder.h"
#include "NandHammingEcc.h"

namespace {

constexpr u32 kLargePageWords = 2048;
constexpr u32 kSectorBytes = 512;

// Bits first .. first + count - 1 of a parity set, bit k of the result = P(first + k).
template <class Parity>
u32 ParityBits(Parity parity, u32 first, u32 count) {
    u32 bits = 0;
    for (u32 k = 0; k < count; ++k) bits |= u32(parity(first + k)) << k;
    return bits;
}

u32 P0Bits(const NandHammingEcc& ecc, u32 count) {
    return ParityBits([&](u32 k) { return ecc.P0(k); }, 0, count);
}
u32 P1Bits(const NandHammingEcc& ecc, u32 count) {
    return ParityBits([&](u32 k) { return ecc.P1(k); }, 0, count);
}

}  // namespace

bool MtkSpareCodes::Fits(const PageShape& page) {
    if (page.mainWords == kLargePageWords) return page.mainBytes >= 4 * kSectorBytes && page.spareBytes >= 64;
    return page.mainBytes >= kSectorBytes && page.spareBytes >= 16;
}

void MtkSpareCodes::GetECCVal(const u8* data, u8 out[4]) {
    NandHammingEcc ecc(data, 512);
    const u32 p0 = P0Bits(ecc, 12), p1 = P1Bits(ecc, 12);
    out[0] = u8(p0);
    out[1] = u8(p0 >> 8);
    out[2] = u8(p1);
    out[3] = u8(p1 >> 8);
}

void MtkSpareCodes::make_ecc_256_ECC2(u8 out[3], const u8* data) {
    NandHammingEcc ecc(data, 256);
    const u32 notP0 = ~P0Bits(ecc, 11) & 0x7FF, notP1 = ~P1Bits(ecc, 11) & 0x7FF;
    const u32 code = notP0 << 12 | notP1;
    out[0] = u8(code >> 16);
    out[1] = u8(code >> 8);
    out[2] = u8(code);
}

void MtkSpareCodes::make_ecc_8_ECC2(u8 out[2], const u8* data) {
    NandHammingEcc ecc(data, 8);
    // Every bit has address bit 0 either clear or set: the two halves' parities
    // together are the parity of all 64 bits.
    const bool allBits = ecc.P0(0) != ecc.P1(0);
    out[0] = u8((allBits ? 0x00 : 0x40) | (~P0Bits(ecc, 6) & 0x3F));
    out[1] = u8(0x40 | (~P1Bits(ecc, 6) & 0x3F));
}

void MtkSpareCodes::PutSpareSum(u8* spare, u32 spareBytes) {
    u32 sum = 0;
    for (u32 at = 0; at + 2 < spareBytes; at += 2) sum += ByteOrder::GetLe16(spare + at);
    ByteOrder::PutLe16(spare + spareBytes - 2, u16(sum));
}

u32 MtkSpareCodes::SectorCount(const PageShape& page, bool pattern) {
    if (page.mainWords != kLargePageWords) return 1;
    return pattern ? 2 : 4;
}

void MtkSpareCodes::SetSpareAreaValues(const PageShape& page, const u8* main, u8* spare, bool pattern, u32 value) {
    const bool large = page.mainWords == kLargePageWords;
    for (u32 i = 0; i < SectorCount(page, pattern); ++i) {
        const u32 codeAt = large ? (pattern ? 8 + 16 * i : 44 + 4 * i) : (pattern ? 0 : 8);
        GetECCVal(main + kSectorBytes * i, spare + codeAt);
    }
    if (pattern)
        ByteOrder::PutLe32(spare + (large ? 4 : 12), value);
    else
        PutSpareSum(spare, page.spareBytes);
}

void MtkSpareCodes::SetSpareAreaValues_Ver2(const PageShape& page, const u8* main, u8* spare, bool pattern) {
    const bool large = page.mainWords == kLargePageWords;
    for (u32 i = 0; i < SectorCount(page, pattern); ++i) {
        const u32 d = large ? 8 + 16 * i : 8;
        const u8* sector = main + kSectorBytes * i;
        make_ecc_256_ECC2(spare + d, sector);
        make_ecc_256_ECC2(spare + d + 3, sector + 256);
        if (pattern) make_ecc_8_ECC2(spare + d + 6, spare + d - 8);
    }
}

void MtkSpareCodes::UpdateECCLargeBlk(const u8* main, u8* spare) {
    for (u32 c = 0; c < 8; ++c) {
        NandHammingEcc ecc(main + 256 * c, 256);
        u8* at = spare + 8 + 16 * (c / 2) + 4 * (c % 2);
        ByteOrder::PutLe16(at, u16(P1Bits(ecc, 11)));
        ByteOrder::PutLe16(at + 2, u16(P0Bits(ecc, 11)));
    }
}
