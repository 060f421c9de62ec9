// The space page a firmware-update agent reads on the MediaTek layouts: a
// count at byte 4, fourteen 12-byte partition entries (ten from byte 8, four
// from byte 144, a 16-byte record between them at 128), zeros from 192 and
// the sum of the 67 little-endian words before byte 268 stored there.
#pragma once

#include "Types.h"

class MtkSpacePage {
public:
    static constexpr u32 kEntries = 14;
    static constexpr u32 kRecordAt = 128;

    // Entry k (0 .. 13) of the page.
    static u8* EntryAt(u8* page, u32 k) { return page + (k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10)); }
    // A partition's first and last positions, then the end of its budget
    // (first + budget - 1) or, without one, its last position again.
    static void PutEntry(u8* entry, u32 first, u32 last, u32 budget);
    // Zeros 192..267 and stores the word sum of bytes 0..267 at 268.
    static void Seal(u8* page);
    // Stores the word sum of bytes 0..267 at 268, leaving the words as they stand.
    static void StoreSum(u8* page);
};
