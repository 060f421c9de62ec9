// Scheme "FlashFX Pro 3.3 with BCM5892": the FlashFX 3.3 layout whose
// header page also carries, in its spare area, the signature and status
// byte the target's driver expects, a 3-byte Hamming code of every 512-byte
// main sector and a 2-byte code of the spare tag.
#pragma once

#include "BBMgr_Datalight_v33.h"

class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
    BB_SCHEME_CLASS(BBMgrDatalight_v33_BCM5892, BBMgrDatalight_v33)

    BBMgrDatalight_v33_BCM5892(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgrDatalight_v33_BCM5892() override;

    // Refuses, in a program job, page sizes the layout has no spare form
    // for; then reads "ECC store from".
    void Initialize() override;
    bool BadBlocksReadNotify() override;

    u16 m_ECCStoreFrom = 0;

protected:
    bool WritesHeaderSpare() const override { return true; }
    void WriteHeaderSpare(u8* page) override;

private:
    // 553 "Page size note supported yet!\n" for a page size without a spare form.
    void RefusePageSize(SourcePlace place);
};
