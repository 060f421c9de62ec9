// Scheme "BBM ICERA": the header-copy layout (BBMgr_ICERABase) with a 16-bit
// code per 528-byte fragment: the fragment's byte parity and the offsets of
// its odd bytes.
#pragma once

#include "BBMgr_ICERABase.h"
#include "SchemeRegistration.h"

class BBMgr_ICERA : public BBMgr_ICERABase {
    BB_SCHEME_CLASS(BBMgr_ICERA, BBMgr_ICERABase)

    ~BBMgr_ICERA() override;

    // The code of the first length / 4 words of a fragment.
    static u32 mphalnand_ECCCalculate(const u8* fragment, u32 length);

protected:
    const char* ClassName() const override { return "BBMgr_ICERA"; }
    u32 SlotBytes() const override { return 2; }
    void FillCodeSlots(u8* page) override;
    bool CodesMatch(u8* page) override;

private:
    // CodesMatch on a page in byte order.
    bool SlotsMatch(u8* page);
};
