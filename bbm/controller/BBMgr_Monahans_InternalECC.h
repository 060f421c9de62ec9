// Scheme "Monahans with InternalECC": the Monahans remap table page for
// devices whose on-chip ECC codes every page: the spare bytes that code
// fills are left erased on the table page, and on-chip ECC is asked for
// on every block.
#pragma once

#include "BBMgr_Monahans.h"

class BBMgr_Monahans_InternalECC : public BBMgr_Monahans {
    BB_MONAHANS_SCHEME_CLASS(BBMgr_Monahans_InternalECC, BBMgr_Monahans)
    ~BBMgr_Monahans_InternalECC() override;

    void Initialize() override;
    int QueryExpOnChipECCState(int block) override;

    // Spare bytes 16k + 8 .. 16k + 15 of every 512-byte piece k set to 0xFF.
    static void EraseOnChipCodeBytes(u8* page, u32 mainBytes);

protected:
    void WriteCheckBytes(u8* page) override;
};
