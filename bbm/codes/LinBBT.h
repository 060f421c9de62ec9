// The Linux-style bad-block table page: a two-bit map of the device's
// blocks (TwoBitBlockMap: 11 good, 00 bad, unused bytes 0xFF), the four-byte
// pattern "Bbt0" of the main table or "1tbB" of the mirror, and a version
// byte that grows by one at each rewrite. Writers differ in where these
// stand and in the check bytes they add, so the places are a Layout and the
// check bytes are the writer's own.
#pragma once

#include "TwoBitBlockMap.h"
#include "Types.h"

class LinBBT {
public:
    enum Copy : int { kMain = 0, kMirror = 1, kNone = -1 };
    static constexpr u32 kPatternBytes = 4;

    // Byte offsets in the page buffer the layout describes.
    struct Layout {
        u32 pageBytes;      // bytes of the page buffer
        u32 mapOffset;      // first byte of the map (block 0 in its lowest pair)
        u32 mapBytes;       // bytes the map may take
        u32 patternOffset;  // four pattern bytes
        u32 versionOffset;  // the version byte
    };

    // False when a place lies outside the page or the map holds fewer than
    // `blocks` blocks.
    static bool Fits(const Layout& layout, u32 blocks);

    // The pattern bytes of a copy.
    static const u8* Pattern(Copy copy);
    // Which copy's pattern stands at `at`; kNone for any other four bytes.
    static Copy FindPattern(const u8* at);

    LinBBT(u8* page, const Layout& layout) : m_page(page), m_layout(layout) {}

    // A table without a map entry: map bytes 0xFF (every block good).
    void ClearMap();
    TwoBitBlockMap Map() const { return TwoBitBlockMap(m_page + m_layout.mapOffset, m_layout.mapBytes); }
    void PutPattern(Copy copy);
    Copy FoundPattern() const { return FindPattern(m_page + m_layout.patternOffset); }
    u8 Version() const { return m_page[m_layout.versionOffset]; }
    void SetVersion(u8 version) { m_page[m_layout.versionOffset] = version; }

private:
    u8* m_page;
    Layout m_layout;
};
