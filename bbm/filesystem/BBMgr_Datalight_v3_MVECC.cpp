#include "BBMgr_Datalight_v3_MVECC.h"

#include "ECC_Monahans_6BYTE.h"
#include "FFX3BlockMapPage.h"
#include "FfxTopScanMap.h"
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

void BBMgrDatalight_v3MVECC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                         ImagePageInfo& window) {
    if (IsHeaderBlock(block) && page == 0) HeaderCopy(block, BB_HERE);
    BBMgrDatalight_v3::PageDataGet(block, page, mode, data, window);
}

bool BBMgrDatalight_v3MVECC::BMPBufferGenerate() {
    const bool noSocketLeft = BBMgrDatalight_v3::BMPBufferGenerate();
    for (auto& copy : m_BMPBuf)
        for (int s = 0; s < MAX_SOCKETS; ++s) WriteSectorCodes(copy[s]);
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
    const FfxTopScanMap::Layout layout = {m_LastDevBlock, m_dev_blocks - m_RBASize,
                                          FFX3BlockMapPage::MapEntries(m_main_bytes), 0, false};
    BBMgrDatalight_v3::MapFault fault;
    const u32 top = FfxTopScanMap::Build(layout, m_bb_table[socket], m_bb_listed[socket], map, fault);
    m_MapFault[socket] = fault;
    return top;
}
