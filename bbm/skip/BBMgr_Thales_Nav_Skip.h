// Scheme "Thales Navigation Skip": the plain skip placement; the engine
// reads the bad-block marks its own default way.
#pragma once

#include "SchemeRegistration.h"
#include "SkipSchemeBase.h"

class BBMgr_Thales_Nav_Skip : public SkipSchemeBase {
    BB_SCHEME_CLASS(BBMgr_Thales_Nav_Skip, SkipSchemeBase)

    ~BBMgr_Thales_Nav_Skip() override;

    using SkipSchemeBase::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) override;
};
