// The spare-area codes of the MediaTek layouts and the two spare layouts
// built from them. Every code is a packing of the NandHammingEcc parities of
// a sector; the target's flash driver recomputes them on each page it reads.
//
// A layout rewrites only the spare bytes it names; every other byte of the
// spare area keeps what the caller put there (the image's spare bytes).
#pragma once

#include "Types.h"

class MtkSpareCodes {
public:
    // The page a layout is written for: main-area words (the sector count
    // depends on it) and main and spare bytes.
    struct PageShape {
        u32 mainWords;
        u32 mainBytes;
        u32 spareBytes;
    };

    // Whether both layouts fit the page: a 2048-word page needs a 64-byte
    // spare area, any other page 512 main bytes and a 16-byte spare area.
    static bool Fits(const PageShape& page);

    // 4 bytes over 512 bytes: P0(7..0), P0(11..8), P1(7..0), P1(11..8), not
    // inverted, each byte from its most significant bit down.
    static void GetECCVal(const u8* data, u8 out[4]);
    // 3 bytes over 256 bytes, as one 24-bit value from the most significant
    // bit: 0, ~P0(10..0), 0, ~P1(10..0).
    static void make_ecc_256_ECC2(u8 out[3], const u8* data);
    // 2 bytes over 8 bytes: [0, ~parity of all bits, ~P0(5..0)],
    // [0, 1, ~P1(5..0)].
    static void make_ecc_8_ECC2(u8 out[2], const u8* data);
    // The sum modulo 2^16 of every little-endian 16-bit spare word but the
    // last, stored little-endian in the last one.
    static void PutSpareSum(u8* spare, u32 spareBytes);

    // Layout 1: a GetECCVal code per 512-byte sector (four on a 2048-word
    // page, two on its pattern pages, else one); a pattern page carries
    // `value` as a little-endian u32, any other page the spare sum.
    static void SetSpareAreaValues(const PageShape& page, const u8* main, u8* spare, bool pattern, u32 value);
    // Layout 2: two make_ecc_256_ECC2 codes per sector at 8 + 16 i (8 on a
    // page of another size); a pattern page adds make_ecc_8_ECC2 of the eight
    // spare bytes before each sector's codes. No sum, no value.
    static void SetSpareAreaValues_Ver2(const PageShape& page, const u8* main, u8* spare, bool pattern);

    // The table-page code of the training layout: for each 256-byte sector c
    // of main bytes 0..2047, the little-endian words P1(10..0) and P0(10..0)
    // (not inverted) at spare bytes 8 + 16 (c / 2) + 4 (c % 2).
    static void UpdateECCLargeBlk(const u8* main, u8* spare);

private:
    static u32 SectorCount(const PageShape& page, bool pattern);
};
