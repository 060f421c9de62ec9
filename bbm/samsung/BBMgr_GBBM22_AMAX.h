// Scheme "AMAX GBBM v2.2": the GBBM 2.2 layout for SMD images, with the
// control pages built again at the first page of each program pass.
#pragma once

#include "BBMgr_GBBM22_SMDImageFormat.h"
#include "SchemeRegistration.h"

class BBMgr_GBBM22_AMAX : public BBMgr_GBBM22_SMDImageFormat {
    BB_SCHEME_CLASS(BBMgr_GBBM22_AMAX, BBMgr_GBBM22_SMDImageFormat)

    BBMgr_GBBM22_AMAX(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_GBBM22_AMAX() override;

    void Initialize() override;
    // Page 0 of logical block 0 opens a program pass: the page buffers are
    // rebuilt from the current lists first.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
};
