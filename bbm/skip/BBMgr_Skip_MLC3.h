// Scheme "Skip bad blocks MLC3": the plain skip placement; while the host
// programs, every page whose image data are all 0xFF stays erased.
#pragma once

#include "SchemeRegistration.h"
#include "SkipMlcBase.h"

class BBMgr_Skip_MLC3 : public SkipMlcBase {
    BB_SCHEME_CLASS(BBMgr_Skip_MLC3, SkipMlcBase)

    ~BBMgr_Skip_MLC3() override;

    using SkipMlcBase::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) override;
    bool LeavesPageErased(u32 block, u32 page, const u8* image) override;
};
