// Scheme "Qualcomm MSM6100 style": the skip scheme under its own id; the base
// of the multi-partition families.
#pragma once

#include "BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
public:
    // The BBMgr_Skip constructor only.
    using BBMgr_Skip::BBMgr_Skip;
    ~BBMgr_Qualcomm() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void NewImageDataNotify() override;
};
