// Scheme "Techsonic Mode5 style": the skip placement with a table block
// (SkipTableBlockBase) whose pages open with "NAND002GMODE5" and a
// two-byte count.
// Initialize selects the last logical block (the table block when the
// offset is 0) for programming and erasing.
#pragma once

#include "SchemeRegistration.h"
#include "SkipTableBlockBase.h"

class BBMgr_MODE5 : public SkipTableBlockBase {
    BB_SCHEME_CLASS(BBMgr_MODE5, SkipTableBlockBase)

    BBMgr_MODE5(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_MODE5() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
};
