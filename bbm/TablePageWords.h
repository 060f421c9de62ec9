// The table scan hands a scheme each page it reads as one 16-bit value per
// device word. On 8-bit devices the byte is the value's low-order half,
// taken by value, so the copy holds on either host byte order (a byte copy
// of the buffer would take the wrong half on one of them); 16-bit pages are
// taken as they stand.
#pragma once

#include "Types.h"

void CopyTablePageWords(const u16* words, u8* page, u32 pageBytes, u32 dataWidth);
