// Scheme "Qualcomm MSM6280 EFS style": the layout of "Qualcomm MSM6100 EFS
// style" with checks of its own: no test of the FS start block, and one line
// for a bad-block list that is too long or exceeds the padding.
#pragma once

#include "BBMgr_QualcommEFS.h"
#include "SchemeRegistration.h"

class BBMgr_Qualcomm6280EFS : public BBMgr_QualcommEFS {
    BB_SCHEME_CLASS(BBMgr_Qualcomm6280EFS, BBMgr_QualcommEFS)

    ~BBMgr_Qualcomm6280EFS() override;

    bool BadBlocksReadNotify() override;
};
