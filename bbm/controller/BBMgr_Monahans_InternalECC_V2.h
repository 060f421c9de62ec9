// Scheme "Monahans with InternalECC V2": the Monahans remap table page for
// devices with on-chip ECC whose first blocks are written without it: inside
// that range the table page carries the six-byte code, else it is left
// prepared for the on-chip ECC.
#pragma once

#include "BBMgr_Monahans.h"

class BBMgr_Monahans_InternalECC_V2 : public BBMgr_Monahans {
    BB_MONAHANS_SCHEME_CLASS(BBMgr_Monahans_InternalECC_V2, BBMgr_Monahans)
    ~BBMgr_Monahans_InternalECC_V2() override;

    void Initialize() override;
    int QueryExpOnChipECCState(int block) override;

    u32 m_omap_ecc_blk_cnt = 1;  // compared as a signed number

protected:
    void ReadEarlySettings() override;
    void WriteCheckBytes(u8* page) override;
};
