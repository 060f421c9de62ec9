#include "TablePageWords.h"

#include <cstring>

void CopyTablePageWords(const u16* words, u8* page, u32 pageBytes, u32 dataWidth) {
    if (dataWidth != 8) {
        std::memcpy(page, words, pageBytes);
        return;
    }
    for (u32 i = 0; i < pageBytes; ++i) page[i] = u8(words[i] & 0xFF);
}
