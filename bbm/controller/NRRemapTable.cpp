/*
 * Lays a marker, an entry count and block pairs as 16-bit values at the front of a caller's page,
 * in a byte order chosen by the device word size.
 */
#include "NRRemapTable.h"

#include "ByteOrder.h"

namespace {

void PutValue(u8* at, u32 value, u32 wordSize) {
    if (wordSize == 2)
        ByteOrder::PutBe16(at, u16(value));
    else
        ByteOrder::PutLe16(at, u16(value));
}

}  // namespace

bool NRRemapTable::Write(u8* page, const BadBlockMgr::BadBlkTable* list, const u32* replacement, u32 entries,
                         u32 noReplacementFrom, u32 wordSize) {
    if (wordSize != 1 && wordSize != 2) return false;
    PutValue(page, 0x524E, wordSize);  // "NR" low byte first
    PutValue(page + 2, entries, wordSize);
    for (u32 j = 0; j < entries; ++j) {
        const u32 bad = list[j].blk_num;
        // Pair j starts at byte 4 + 4j, so pair 2 fills bytes 12 to 15.
        PutValue(page + 4 + 4 * j, bad, wordSize);
        PutValue(page + 6 + 4 * j, bad >= noReplacementFrom ? kNoReplacement : replacement[j], wordSize);
    }
    return true;
}
