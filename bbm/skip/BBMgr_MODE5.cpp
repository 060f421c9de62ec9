#include "BBMgr_MODE5.h"

#include "ose.h"

BB_SCHEME(BBMgr_MODE5, "Techsonic Mode5 style", 72, BBMgr_MODE5)

BBMgr_MODE5::BBMgr_MODE5(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : SkipTableBlockBase(params, markOffset, TableFormat{"NAND002GMODE5", 2}) {}

BBMgr_MODE5::~BBMgr_MODE5() { dbgprintf("BBMgr_MODE5: dtor\n"); }

void BBMgr_MODE5::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) {
    TablePageDataGet(block, page, mode, data, window, BB_HERE);
}

void BBMgr_MODE5::Initialize() {
    InitializeTable(BB_HERE);
    const u32 last = NumBlocksProgGet() - 1;
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, last, 1);
    m_api_p->SetBlockFlag(BLOCK_FLAG_ERASE, last, 1);
    m_api_p->CommitBlockFlags();
}
