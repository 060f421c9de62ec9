#include "TwoBitBlockMap.h"

#include <cstring>

void TwoBitBlockMap::Clear() { std::memset(m_map, 0xFF, m_bytes); }

bool TwoBitBlockMap::MarkBad(u32 block) {
    if (block / 4 >= m_bytes) return false;
    m_map[block / 4] &= u8(~(3u << (2 * (block % 4))));
    return true;
}

bool TwoBitBlockMap::IsBad(u32 block) const {
    if (block / 4 >= m_bytes) return false;
    return ((m_map[block / 4] >> (2 * (block % 4))) & 3) == 0;
}
