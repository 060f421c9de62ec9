// Scheme "Datalight FlashFX Tera": the FlashFX 3.3 layout with a reserved
// area of 20 + 2 blocks per 1024, the header in the image's last block and
// on the highest good device block, and a header-page spare area with the
// signature, status byte, a fixed tag code and a 3-byte Hamming code of
// every 512-byte main sector from the required "ECC store from" on.
#pragma once

#include "BBMgr_Datalight_v33.h"

class BBMgr_Datalight_FlashFX_Tera : public BBMgrDatalight_v33 {
    BB_SCHEME_CLASS(BBMgr_Datalight_FlashFX_Tera, BBMgrDatalight_v33)

    BBMgr_Datalight_FlashFX_Tera(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_Datalight_FlashFX_Tera() override;

    // "ECC store from" (required, its codes inside the spare area) and the
    // page size are checked before anything else.
    void Initialize() override;

    u32 m_ECCStoreFrom_Byte = 0;

protected:
    bool WritesHeaderSpare() const override { return true; }
    void WriteHeaderSpare(u8* page) override;
};
