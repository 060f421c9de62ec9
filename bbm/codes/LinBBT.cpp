#include "LinBBT.h"

namespace {

const u8 kPatterns[2][LinBBT::kPatternBytes] = {{'B', 'b', 't', '0'}, {'1', 't', 'b', 'B'}};

bool Inside(u64 offset, u64 bytes, u64 pageBytes) { return offset + bytes <= pageBytes; }

}  // namespace

bool LinBBT::Fits(const Layout& layout, u32 blocks) {
    return Inside(layout.mapOffset, layout.mapBytes, layout.pageBytes) &&
           Inside(layout.patternOffset, kPatternBytes, layout.pageBytes) &&
           Inside(layout.versionOffset, 1, layout.pageBytes) && TwoBitBlockMap::Bytes(blocks) <= layout.mapBytes;
}

const u8* LinBBT::Pattern(Copy copy) { return kPatterns[copy == kMirror ? 1 : 0]; }

LinBBT::Copy LinBBT::FindPattern(const u8* at) {
    for (int copy = kMain; copy <= kMirror; ++copy) {
        bool same = true;
        for (u32 i = 0; i < kPatternBytes; ++i) same = same && at[i] == kPatterns[copy][i];
        if (same) return Copy(copy);
    }
    return kNone;
}

void LinBBT::ClearMap() { Map().Clear(); }

void LinBBT::PutPattern(Copy copy) {
    const u8* pattern = Pattern(copy);
    for (u32 i = 0; i < kPatternBytes; ++i) m_page[m_layout.patternOffset + i] = pattern[i];
}
