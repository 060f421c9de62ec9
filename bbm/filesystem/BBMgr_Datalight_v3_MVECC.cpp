#include "BBMgr_Datalight_v3_MVECC.h"

#include "ECC_Monahans_6BYTE.h"
#include "FFX3BlockMapPage.h"
#include "ose.h"

BB_SCHEME(BBMgr_Datalight_v3_MVECC, "FlashFX Pro 3.0 with MarvelECC", 142, BBMgrDatalight_v3MVECC)

namespace {

constexpr u32 kSector = 512;
constexpr u32 kCodeBytes = 6;
constexpr u32 kCodesFrom = 40;  // spare offset of sector 0's code

}  // namespace

BBMgrDatalight_v3MVECC::~BBMgrDatalight_v3MVECC() { dbgprintf("BBMgrDatalight_v3MVECC: dtor\n"); }

u32 BBMgrDatalight_v3MVECC::NumBlocksProgGet() {
    const u32 blocks = BBMgrDatalight_v3::NumBlocksProgGet();
    dbgprintf("NumBlocksProgGet => %d\n", int(blocks));
    return blocks;
}

bool BBMgrDatalight_v3MVECC::BMPBufferGenerate() {
    const bool noSocketLeft = BBMgrDatalight_v3::BMPBufferGenerate();
    for (auto& socket : m_BMPBuf)
        for (u8* page : socket) WriteSectorCodes(page);
    return noSocketLeft;
}

// On a 16-bit device the bytes of each code pair are exchanged, as the page's.
void BBMgrDatalight_v3MVECC::WriteSectorCodes(u8* page) const {
    u8* spare = page + m_main_bytes;
    const u32 sectors = m_main_bytes / kSector;
    for (u32 t = 0; t < sectors && kCodesFrom + kCodeBytes * (t + 1) <= m_spare_bytes; ++t) {
        u8 ecc[kCodeBytes];
        ECC_Monahans_6BYTE(page + t * kSector, ecc, u8(m_dev_word_size));
        u8* at = spare + kCodesFrom + kCodeBytes * t;
        for (u32 i = 0; i < kCodeBytes; ++i) at[i] = m_dev_word_size == 2 ? ecc[i ^ 1] : ecc[i];
    }
}

u32 BBMgrDatalight_v3MVECC::BlockMapGenerate(int socket, u32* map, bool fromTop) {
    (void)fromTop;
    const u32 entries = FFX3BlockMapPage::MapEntries(m_main_bytes);
    const u32 reservedFirst = m_dev_blocks - m_RBASize;
    const BadBlkTable* list = m_bb_table[socket];
    const u32 listed = m_bb_listed[socket];
    for (u32 k = 0; k < entries; ++k) map[k] = FFX3BlockMapPage::kFree;
    m_MapFault[socket] = kMapComplete;
    auto mark = [&](u32 block, u32 value) {
        if (block >= reservedFirst && block <= m_LastDevBlock) map[m_LastDevBlock - block] = value;
    };
    // Every bad reserved block is shown bad, those below the scan's end too.
    for (u32 i = 0; i < listed; ++i) mark(list[i].blk_num, FFX3BlockMapPage::kBadReserved);

    u32 top = m_LastDevBlock;
    for (u32 i = listed; i-- > 0 && top > reservedFirst;) {
        if (list[i].blk_num == top) {
            top -= 1;
        } else if (list[i].blk_num == top - 1) {
            mark(top, FFX3BlockMapPage::kBadReserved);  // the good block above is retired with it
            top -= 2;
        } else {
            break;
        }
    }
    if (top <= reservedFirst || top > m_LastDevBlock) {
        m_MapFault[socket] = kNoHeaderPair;
        top = m_LastDevBlock;
    } else {
        mark(top, FFX3BlockMapPage::kHeader);
        mark(top - 1, FFX3BlockMapPage::kHeader);
    }

    // Replacements from below the header pair down, skipping bad and
    // retired blocks; never below the reserved area. Only user blocks take
    // one: nothing is ever placed on a reserved block, so a replacement for
    // the lowest one would only use up a good block.
    BadBlkTable* entriesOf = m_bb_table[socket];
    u32 below = top - 1;
    for (u32 i = 0; i < listed && entriesOf[i].blk_num < reservedFirst; ++i) {
        entriesOf[i].aux = kNoBlock;
        if (m_MapFault[socket] != kMapComplete) continue;
        while (below > reservedFirst && map[m_LastDevBlock - (below - 1)] != FFX3BlockMapPage::kFree) --below;
        if (below <= reservedFirst) {
            m_MapFault[socket] = kReservedAreaFull;
            continue;
        }
        --below;
        entriesOf[i].aux = below;
        mark(below, FFX3BlockMapPage::kReplaces | entriesOf[i].blk_num);
    }
    return top;
}
