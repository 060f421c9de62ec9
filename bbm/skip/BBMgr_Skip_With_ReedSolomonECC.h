// Scheme "Skip With ReedSolomonECC": the skip placement over one image
// block more than the plain skip scheme, every page holding the image
// unchanged (no code is computed, whatever the name says). A socket whose
// good blocks cannot hold all of them fails at power-up.
#pragma once

#include "SchemeRegistration.h"
#include "SkipExtraBlockBase.h"

class BBMgr_Skip_With_ReedSolomonECC : public SkipExtraBlockBase {
    BB_SCHEME_CLASS(BBMgr_Skip_With_ReedSolomonECC, SkipExtraBlockBase)

    ~BBMgr_Skip_With_ReedSolomonECC() override;

    void Initialize() override;
    // The base checks, then each socket with too few good blocks fails.
    bool BadBlocksReadNotify() override;
    using SkipExtraBlockBase::BlockNumTranslate;
    // The skip rule for every block; a result past the device end is error
    // 40 on an active socket (a socket failed at power-up keeps it).
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) override;

    u8 m_bSetBBTable = 0;  // never set here; traced as the MTK 6516 writer traces it
};
