// Scheme "Skip_Inventec": the plain skip placement, and no bad block is
// allowed in device blocks 0 to 9 (such a socket fails at power-up). Large
// pages only. For this scheme the engine also writes a fixed mark pattern
// on every page of each initial bad block at the first program.
#pragma once

#include "SchemeRegistration.h"
#include "SkipRequiredGoodBase.h"

class BBMgr_Skip_Inventec : public SkipRequiredGoodBase {
    BB_SCHEME_CLASS(BBMgr_Skip_Inventec, SkipRequiredGoodBase)

    ~BBMgr_Skip_Inventec() override;

    void Initialize() override;
    int ReportBadBlock(u16 socketMask, u32 block) override;
    using SkipRequiredGoodBase::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) override;
};
