// The controller's table page with no block marked, written out from its
// layout: 0xFF everywhere but the pattern, the version and the check bytes
// of an empty sector 0 (the values the layout gives for each copy).
#pragma once

#include <vector>

#include "Types.h"

namespace bbmtest {

inline std::vector<u8> EmptyTablePage(u32 pageBytes, bool mirror) {
    static const u8 kMain[16] = {'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0xC8,
                                 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
    static const u8 kMirror[16] = {'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF, 0xC8,
                                   0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
    const u8* fields = mirror ? kMirror : kMain;
    std::vector<u8> page(pageBytes, 0xFF);
    for (u32 i = 0; i < 16 && 512 + i < pageBytes; ++i) page[512 + i] = fields[i];
    return page;
}

}  // namespace bbmtest
