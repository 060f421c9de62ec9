// The block map page of the FlashFX 3.0 reserved-block layout: one full page
// (main + spare) that tells the target's file system the size of its user
// and reserved areas and what each reserved block holds. Fields are
// little-endian; on a 16-bit device the bytes of every pair are exchanged.
//
//   0   8  signature DB C0 95 77 7A 5C F7 2C
//   8   4  user-area blocks, bit 31 its odd-parity bit
//  12   2  block size code, bit 15 its odd-parity bit
//  14   2  copy mark: 00 00 in copy 0, FF FF in copy 1
//  16   6  offsets 8..13 again
//  22   2  page size code: 512 for main areas up to 512 bytes, else 2048
//  24   2  FF FF
//  26   2  reserved-area blocks (low 16 bits), bit 15 its odd-parity bit
//  28   2  offset 26 again
//  30   2  FF FF
//  32      the block map, 4 bytes an entry; entry k describes device block
//          (last block - k); then FF up to the end of the page.
#pragma once

#include "Types.h"

class FFX3BlockMapPage {
public:
    // Block map entry values.
    static constexpr u32 kFree = 0xFFFFFFFFu;         // free good reserved block, or no block
    static constexpr u32 kBadReserved = 0x7FFFFFFEu;  // bad block inside the reserved area
    static constexpr u32 kHeader = 0x7FFFFFFFu;       // holds a copy of this page
    static constexpr u32 kReplaces = 0x80000000u;     // OR the user block it replaces

    static constexpr u32 kMapOffset = 32;

    struct Fields {
        u32 userBlocks;
        u32 reservedBlocks;
        u32 blockBytes;  // main-area bytes of a block
        u32 mainBytes;
        u32 spareBytes;
        u32 bytesPerWord;  // 1 or 2
    };

    // Map entries a page of `mainBytes` main bytes holds.
    static u32 MapEntries(u32 mainBytes) { return mainBytes > kMapOffset ? (mainBytes - kMapOffset) / 4 : 0; }

    // Writes copy `copy` (0 or 1) of the page, main + spare bytes, with the
    // MapEntries(mainBytes) entries of `map`.
    static void Write(u8* page, const Fields& fields, const u32* map, u32 copy);

    // The code of a block size: 15..21 for 32 KB .. 2 MB, else the byte count.
    static u32 BlockSizeCode(u32 blockBytes);
    // `value` with bit `position` (below `width` bits) set or cleared so
    // that its one bits are odd in number (odd) or even.
    static u32 WithParityBit(u32 value, u32 width, u32 position, bool odd);
};
