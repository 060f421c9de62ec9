// Scheme "Skip Bad Blocks for MLC": the plain skip placement; logical block 0 keeps its
// pages 2 to 5 (and 126, 127 on 128-page devices) erased.
#pragma once

#include "SchemeRegistration.h"
#include "SkipMlcBase.h"

class BBMgr_Skip_MLC : public SkipMlcBase {
    BB_SCHEME_CLASS(BBMgr_Skip_MLC, SkipMlcBase)

    ~BBMgr_Skip_MLC() override;

    using SkipMlcBase::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) override;
    bool LeavesPageErased(u32 block, u32 page, const u8* image) override;
};
