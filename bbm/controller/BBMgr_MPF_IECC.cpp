/*
 * Turns off the parent scheme's table handling with one flag and by sending page data, pre-program
 * and bad-block calls straight to BadBlockMgr, past the parent's overrides. ReadSchemeSettings
 * also stores the start block that later decides each on-chip ECC query.
 */
#include "BBMgr_MPF_IECC.h"

BB_SCHEME(BBMgr_MPF_IECC, "MPF IECC", 257, BBMgr_MPF_IECC)

// No table partition: the last partition is an ordinary one.
void BBMgr_MPF_IECC::ReadSchemeSettings() {
    m_BbtEnabled = 1;
    m_DebugLevel = 1;
    // Set before the read because an absent setting leaves the variable as it was; 0 then asks for
    // on-chip ECC on every block.
    m_IntEccStartBlock = 0;
    m_api_p->SpecialFeatureGet("Debug Messages in Eventlog", &m_DebugLevel);
    m_api_p->SpecialFeatureGet("Internal ECC Starting Block #", &m_IntEccStartBlock);
    EventLogPostf("BBMgr_MPF_IECC was built on %s %s  Int. ECC Block# :%d dbg:%d", __DATE__, __TIME__,
                  int(m_IntEccStartBlock), int(m_DebugLevel));
}

// Image data on every page; no table page is built.
void BBMgr_MPF_IECC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                 ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
}

u32 BBMgr_MPF_IECC::GetNumBlocksPreProg() { return BadBlockMgr::GetNumBlocksPreProg(); }
int BBMgr_MPF_IECC::BB_InitialHandleBBMark() { return BadBlockMgr::BB_InitialHandleBBMark(); }
int BBMgr_MPF_IECC::BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) {
    return BadBlockMgr::BB_TableAnalyzeResult(index, data);
}
int BBMgr_MPF_IECC::BB_TableGetNumPages() { return 0; }
int BBMgr_MPF_IECC::BB_GetBadBlockInfo(u8*) { return 0; }

// With a start block of 4, block 3 gives 0 and block 4 gives 15. The cast turns -1 into
// 0xFFFFFFFF, which counts as past that start.
int BBMgr_MPF_IECC::QueryExpOnChipECCState(int block) {
    return u32(block) >= m_IntEccStartBlock ? kOnChipEccOn : 0;
}
