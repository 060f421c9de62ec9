// Scheme "Block 0 Only" (id 209): the plain skip translation, with only
// logical block 0 programmed; every other block is taken out of the host's
// selection.
#pragma once

#include "BBMgr_Skip.h"
#include "SchemeRegistration.h"

class BBMgr_Block0OnlyType : public BBMgr_Skip {
    BB_SCHEME_CLASS(BBMgr_Block0OnlyType, BBMgr_Skip)

    BBMgr_Block0OnlyType(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_Block0OnlyType() override;

    void Initialize() override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
};
