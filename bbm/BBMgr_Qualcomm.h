// Scheme "Qualcomm MSM6100 style": the skip scheme under its own id; the base
// of the multi-partition families.
#pragma once

#include "SchemeRegistration.h"
#include "BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
    BB_SCHEME_CLASS(BBMgr_Qualcomm, BBMgr_Skip)

    ~BBMgr_Qualcomm() override;

    void NewImageDataNotify() override;
};
