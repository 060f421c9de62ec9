// The table scan hands a scheme each page it reads as one 16-bit value per
// device word. On 8-bit devices the byte is the value's low-order half,
// taken by value, so the copy holds on either host byte order (a byte copy
// of the buffer would take the wrong half on one of them); 16-bit pages are
// taken as they stand.
#pragma once

#include "Types.h"

void CopyTablePageWords(const u16* words, u8* page, u32 pageBytes, u32 dataWidth);

// The same page in the order it was written: on 16-bit devices each word
// as its two bytes, the high one first (the bus carries a page's byte 2w in
// the high half of word w); on 8-bit devices its low-order byte. Taken by
// value, so the page reads the same on either host byte order.
void CopyBusWords(const u16* words, u8* page, u32 wordCount, u32 dataWidth);
