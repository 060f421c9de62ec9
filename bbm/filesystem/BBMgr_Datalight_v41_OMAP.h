// Scheme "FlashFX Pro 4.1 with OMAP": the FlashFX Pro 3.0 layout for a 4.1
// target whose NAND controller computes the page code in hardware. No
// software code is written: the header page's spare byte 3 (in the target's
// byte order) is cleared, and the blocks from a given block upwards are
// programmed with the device's on-chip ECC.
#pragma once

#include "BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
    BB_SCHEME_CLASS(BBMgrDatalight_v41_OMAP, BBMgrDatalight_v3)

    BBMgrDatalight_v41_OMAP(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgrDatalight_v41_OMAP() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    // 15 from the first on-chip-ECC block on, else 0.
    int QueryExpOnChipECCState(int block) override;
    bool BadBlocksReadNotify() override;

    u16 m_OMAPECCFrom = 2;
    u32 m_OMAPECCBlockCnt = 4;
};
