#include "ImxNfcTablePage.h"

#include <cstring>

bool ImxNfcTablePage::Start(LinBBT::Copy copy, u32& position) {
    std::memset(m_page, 0xFF, m_pageBytes);
    std::memcpy(m_page + kPatternOffset, LinBBT::Pattern(copy), LinBBT::kPatternBytes);
    m_page[kVersionOffset] = kVersion;
    const u8* expected = copy == LinBBT::kMirror ? m_code.emptyMirror : m_code.emptyMain;
    u8 computed[16];
    m_code.encode(m_page, computed);
    for (position = 0; position < m_code.bytes; ++position)
        if (computed[position] != expected[position]) return false;
    // The empty table's check bytes stay in place until Finish: on a 16-bit
    // device the pair exchange moves the first of them into byte 518, where
    // the target's reader expects it.
    std::memcpy(m_page + kCheckOffset, expected, m_code.bytes);
    return true;
}

bool ImxNfcTablePage::MarkBad(u32 block) {
    if (block >= MaxBlocks(m_sectors)) return false;
    u8& byte = m_page[MapByteOffset(block / 4)];
    byte = u8(byte & ~(3u << (2 * (block % 4))));
    return true;
}

void ImxNfcTablePage::Finish(bool swapPairs) {
    if (swapPairs)
        for (u32 i = 0; i + 1 < m_pageBytes; i += 2) {
            const u8 low = m_page[i];
            m_page[i] = m_page[i + 1];
            m_page[i + 1] = low;
        }
    for (u32 sector = 0; sector < m_sectors; ++sector) {
        u8* at = m_page + sector * kSectorBytes;
        m_code.encode(at, at + kCheckOffset);
    }
}

bool ImxNfcTablePage::HoldsMainTable(const u8* page) {
    return LinBBT::FindPattern(page + kPatternOffset) == LinBBT::kMain && page[kVersionOffset] == kVersion &&
           page[kVersionOffset + 1] == 0xFF;
}

bool ImxNfcTablePage::MarkedBad(const u8* page, u32 block) {
    if (block >= kMaxBlocks) return false;
    return ((page[MapByteOffset(block / 4)] >> (2 * (block % 4))) & 3) == 0;
}
