// The 48-byte header that opens each file-system region of the WCT layouts
// in the image, and the entry list that follows it. A region that begins at
// image block a holds: h leading blocks (never programmed), the map blocks
// from a + h (one, unless the layout keeps a larger mapping table in
// several), then `DataBlknum` data blocks. Each entry names a device block
// (bits 31..8) and its group (bits 7..0); entries from `RvdBlkStartAddr` on
// are the reserved blocks that replace bad ones.
//
// The header comes from the image: Check() refuses any field that would size
// a loop or index past the entry list, the device or the group table.
#pragma once

#include "Types.h"

class WctRegionHeader {
public:
    static constexpr u32 kBytes = 48;
    static constexpr u32 kMaxGroups = 256;  // groups are 8 bits in an entry

    u32 leadingBlocks;     // h
    u32 GroupNum;          // Region.GroupNum
    u32 PhysicalBlkNum;    // entries in the list
    u32 DataBlknum;        // data blocks of the region
    u32 RvdBlkStartAddr;   // first reserved entry
    u32 RvdBlkStartLogAddr;
    u32 mapping_table_size;  // bytes of the map block's mapping table

    // Reads the little-endian fields of a header's 48 bytes.
    static WctRegionHeader Parse(const u8* bytes);

    // Why the header cannot be used on a device of `devBlocks` blocks when the
    // region begins at image block `first` and has `mapBlocks` map blocks;
    // null when it can.
    const char* Check(u32 first, u32 devBlocks, u32 mapBlocks = 1) const;
    // Map blocks that hold a mapping table of `mapping_table_size` bytes when
    // a block holds `blockMainBytes` table bytes.
    u32 MapBlocksFor(u32 blockMainBytes) const {
        return u32((u64(mapping_table_size) + blockMainBytes - 1) / blockMainBytes);
    }

    // Image byte offset of entry i, from the region's first byte.
    static u32 EntryOffset(u32 i) { return kBytes + 4 * i; }
    static u32 EntryBlock(u32 entry) { return entry >> 8; }
    static u32 EntryGroup(u32 entry) { return entry & 0xFF; }

    u32 MapBlock(u32 first) const { return first + leadingBlocks; }
    u32 FirstDataBlock(u32 first, u32 mapBlocks = 1) const { return first + leadingBlocks + mapBlocks; }
    // The image block where the next region of the disk begins.
    u64 NextRegion(u32 first, u32 mapBlocks = 1) const {
        return u64(first) + leadingBlocks + mapBlocks + DataBlknum;
    }
};
