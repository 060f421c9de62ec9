// Scheme "Techsonic Mode4 style": the skip placement with a table block
// (SkipTableBlockBase) whose pages open with "NAND128MMODE4" and a
// one-byte count.
#pragma once

#include "SchemeRegistration.h"
#include "SkipTableBlockBase.h"

class BBMgr_MODE4 : public SkipTableBlockBase {
    BB_SCHEME_CLASS(BBMgr_MODE4, SkipTableBlockBase)

    BBMgr_MODE4(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_MODE4() override;

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
};
