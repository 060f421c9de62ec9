// Scheme "QMP with BRCM ECC": scheme 26 with trace lines of its own; it
// computes no error-correcting code.
#pragma once

#include "BBMgr_QualcommMPF.h"
#include "SchemeRegistration.h"

class BBMgr_QMP_BRCM_ECC : public BBMgr_QualcommMPF {
    BB_SCHEME_CLASS(BBMgr_QMP_BRCM_ECC, BBMgr_QualcommMPF)

    BBMgr_QMP_BRCM_ECC(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_QMP_BRCM_ECC() override;
    void Initialize() override;
};
