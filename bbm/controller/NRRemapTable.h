// The remap table a boot ROM of this family reads from the last page of
// block 0: "NR", the entry count n, then n pairs (bad block, replacement),
// each value the low 16 bits of the block number, little-endian; unused
// entries up to the reserved-area size stay 0xFF. On a 16-bit device the
// two bytes of every pair are exchanged ("RN", high byte first).
#pragma once

#include "BadBlockMgr.h"

class NRRemapTable {
public:
    static constexpr u16 kNoReplacement = 0xFFFF;

    // First byte after a table with room for `reserved` entries.
    static u32 Bytes(u32 reserved) { return 4 * reserved + 4; }

    // Writes the table over `page` (already 0xFF). replacement[j] belongs to
    // list[j]; a bad block at or above `noReplacementFrom` shows 0xFFFF.
    // Answers false (table region left 0xFF) for a word size other than 1 or 2.
    static bool Write(u8* page, const BadBlockMgr::BadBlkTable* list, const u32* replacement, u32 entries,
                      u32 noReplacementFrom, u32 wordSize);
};
