// Scheme "Skip with Required Good Blocks": the plain skip placement, and no
// bad block is allowed in the range the settings "Required good block
// area: Start block" and "...: Number of blocks" give (such a socket fails
// at power-up). Large pages only.
#pragma once

#include "SchemeRegistration.h"
#include "SkipRequiredGoodBase.h"

class BBMgr_Skip_RGB : public SkipRequiredGoodBase {
    BB_SCHEME_CLASS(BBMgr_Skip_RGB, SkipRequiredGoodBase)

    ~BBMgr_Skip_RGB() override;

    void Initialize() override;
    int ReportBadBlock(u16 socketMask, u32 block) override;
    using SkipRequiredGoodBase::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) override;
};
