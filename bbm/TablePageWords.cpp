#include "TablePageWords.h"

#include <cstring>

void CopyTablePageWords(const u16* words, u8* page, u32 pageBytes, u32 dataWidth) {
    if (dataWidth != 8) {
        std::memcpy(page, words, pageBytes);
        return;
    }
    for (u32 i = 0; i < pageBytes; ++i) page[i] = u8(words[i] & 0xFF);
}

void CopyBusWords(const u16* words, u8* page, u32 wordCount, u32 dataWidth) {
    for (u32 w = 0; w < wordCount; ++w) {
        if (dataWidth == 16) {
            page[2 * w] = u8(words[w] >> 8);
            page[2 * w + 1] = u8(words[w]);
        } else {
            page[w] = u8(words[w] & 0xFF);
        }
    }
}
