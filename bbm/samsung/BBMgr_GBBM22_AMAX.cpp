#include "BBMgr_GBBM22_AMAX.h"

#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_GBBM22_AMAX, "AMAX GBBM v2.2", 112, BBMgr_GBBM22_AMAX)

BBMgr_GBBM22_AMAX::BBMgr_GBBM22_AMAX(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_GBBM22_SMDImageFormat(params, markOffset) {
    dbgprintf("BBMgr_GBBM22_AMAX::ctor\n");
}

BBMgr_GBBM22_AMAX::~BBMgr_GBBM22_AMAX() { dbgprintf("BBMgr_GBBM22_AMAX: dtor\n"); }

void BBMgr_GBBM22_AMAX::Initialize() { InitializeLayout(BB_HERE); }

void BBMgr_GBBM22_AMAX::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                    ImagePageInfo& window) {
    if (block >= NumBlocksProgGet() || page > m_pages_per_blk) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    if (block == 0 && page == 0) PCBBufferGenerate();
    BBMgr_GBBMBase::PageDataGet(block, page, mode, data, window);
}
