// Scheme "Skip bad blocks MLC4": the plain skip placement; logical block 0 keeps its
// pages 4 to 9 (and 126, 127 on 128-page devices) erased.
#pragma once

#include "SchemeRegistration.h"
#include "SkipMlcBase.h"

class BBMgr_Skip_MLC4 : public SkipMlcBase {
    BB_SCHEME_CLASS(BBMgr_Skip_MLC4, SkipMlcBase)

    ~BBMgr_Skip_MLC4() override;

    using SkipMlcBase::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) override;
    bool LeavesPageErased(u32 block, u32 page, const u8* image) override;
};
