#include "BBMgr_MODE5.h"

#include "ose.h"

BB_SCHEME(BBMgr_MODE5, "Techsonic Mode5 style", 72, BBMgr_MODE5)

BBMgr_MODE5::BBMgr_MODE5(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : SkipTableBlockBase(params, markOffset, TableFormat{"NAND002GMODE5", 2}) {}

BBMgr_MODE5::~BBMgr_MODE5() { dbgprintf("BBMgr_MODE5: dtor\n"); }

const char* BBMgr_MODE5::ErrorFile() const { return kFile; }

void BBMgr_MODE5::Initialize() {
    SkipTableBlockBase::Initialize();
    const u32 last = NumBlocksProgGet() - 1;
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, last, 1);
    m_api_p->SetBlockFlag(BLOCK_FLAG_ERASE, last, 1);
    m_api_p->CommitBlockFlags();
}
