// The "dBBM5.00" block map of the FlashFX 3.3 reserved-block layouts: a
// header of 48 bytes and one 4-byte entry per reserved block, little-endian,
// sealed by the standard reflected CRC-32 (computed with its own field zero).
//
//   0   8  "dBBM5.00"
//   8   4  serial number
//  12   4  12
//  16   2  pages per block
//  18   1  page size exponent: the smallest n >= 1 with 2^n >= main bytes
//  19   1  0
//  20   2  reserved blocks (low 16 bits), then 2 zero bytes
//  24   4  user blocks (device blocks - reserved blocks)
//  28   4  reserved blocks
//  32   4  1
//  36   3  the header block kept beside the header page's block (24 bits), then 0
//  40   4  0
//  44   4  CRC-32
//  48      entry i describes device block (device blocks - 1 - i): FFFFFFFF
//          free, the block's own number when it is bad, the number of the
//          block it stands for, or a header block's number OR 0x10000000.
#pragma once

#include "Types.h"

class DbbmBlockMap {
public:
    static constexpr u32 kHeaderBytes = 48;
    static constexpr u32 kCrcOffset = 44;
    static constexpr u32 kFree = 0xFFFFFFFFu;
    static constexpr u32 kHeaderFlag = 0x10000000u;
    static constexpr u32 kBlockBits = 0x0FFFFFFFu;

    struct Fields {
        u32 serialNumber;
        u32 pagesPerBlock;
        u32 mainBytes;
        u32 deviceBlocks;
        u32 reservedBlocks;
        u32 headerBlockNext;
    };

    static u32 Bytes(u32 reservedBlocks) { return kHeaderBytes + 4 * reservedBlocks; }
    static u8 PageSizeExponent(u32 mainBytes);

    // Writes the header (CRC field zero) and marks every entry free.
    static void Begin(u8* map, const Fields& fields);
    // Entry of device block `block` (inside the reserved area) = `value`.
    static void SetEntry(u8* map, const Fields& fields, u32 block, u32 value);
    // Stores the CRC-32 of the whole map.
    static void Seal(u8* map, u32 reservedBlocks);
    // The CRC-32 of `bytes` map bytes with the CRC field taken as zero.
    static u32 Checksum(const u8* map, u32 bytes);
};
