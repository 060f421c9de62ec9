// Scheme "Skip With Monahans ECC": the plain skip placement with every page
// holding the image unchanged (no code bytes are computed or added).
#pragma once

#include "SchemeRegistration.h"
#include "SkipSchemeBase.h"

class BBMgr_Skip_Monahans_ECC : public SkipSchemeBase {
    BB_SCHEME_CLASS(BBMgr_Skip_Monahans_ECC, SkipSchemeBase)

    ~BBMgr_Skip_Monahans_ECC() override;

    using SkipSchemeBase::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) override;
};
