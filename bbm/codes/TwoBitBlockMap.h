// The bad-block map of two bits per device block that several table
// formats carry: block b in byte b / 4 at bits 2 (b mod 4) and 2 (b mod 4) + 1,
// the lowest pair first; 11 good, 00 bad. A writer starts from all ones and
// clears each bad block's pair; a reader takes only 00 as bad (01 and 10
// count as good).
#pragma once

#include "Types.h"

class TwoBitBlockMap {
public:
    // Bytes a map of `blocks` blocks takes.
    static u32 Bytes(u32 blocks) { return (blocks + 3) / 4; }

    // A map over `bytes` bytes at `map`; blocks beyond it are never touched.
    TwoBitBlockMap(u8* map, u32 bytes) : m_map(map), m_bytes(bytes) {}

    // Every block good.
    void Clear();
    // Clears the block's pair; false (nothing written) for a block past the map.
    bool MarkBad(u32 block);
    // A block past the map reads as good.
    bool IsBad(u32 block) const;

private:
    u8* m_map;
    u32 m_bytes;
};
