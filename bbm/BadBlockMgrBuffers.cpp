// Page buffers as the engine holds them: byte-order swaps and the copy of
// bus words into an 8- or 16-bit device's bytes.
#include "BadBlockMgr.h"

#include <cstring>

#include "ModuleNames.h"

namespace {

const char kFile[] = "..\\BadBlockMgr";

}  // namespace

void BadBlockMgr::BBMgr_SwapEndian(u8* source, u32 count, u8* destination, u8 width) {
    if (!destination) destination = source;
    if (!source) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "wrong parameters 1\n");
    if (width == 0) width = u8(m_data_width);
    if (count == 0) count = m_page_bytes;
    switch (width) {
        case 8:
            if (destination != source) std::memmove(destination, source, count);
            return;
        case 16:
            if (count % 2) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "wrong parameters A\n");
            for (u32 i = 0; i < count; i += 2) {
                u8 b0 = source[i], b1 = source[i + 1];
                destination[i] = b1;
                destination[i + 1] = b0;
            }
            return;
        case 32:
            if (count % 4) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "wrong parameters A\n");
            for (u32 i = 0; i < count; i += 4) {
                u8 b0 = source[i], b1 = source[i + 1], b2 = source[i + 2], b3 = source[i + 3];
                destination[i] = b3;
                destination[i + 1] = b2;
                destination[i + 2] = b1;
                destination[i + 3] = b0;
            }
            return;
        default:
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "wrong parameters 2\n");
    }
}

void BadBlockMgr::BBTable_Flexmemcpy(u8* destination, u8* source, u32 words, u8 width) {
    if (width == 0) width = u8(m_data_width);
    if (words == 0) words = m_page_size + m_spare_size;
    if (width == 16) {
        std::memmove(destination, source, size_t(words) * 2);
    } else if (width == 8) {
        // The source holds the bus words as the engine stored them, in the
        // host's order; an 8-bit device's byte is the low half of each.
        for (u32 i = 0; i < words; ++i) {
            u16 word;
            std::memcpy(&word, source + 2 * size_t(i), sizeof word);
            destination[i] = u8(word & 0xFF);
        }
    } else {
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "BBTable_Flexmemcpy Error\n");
    }
}
