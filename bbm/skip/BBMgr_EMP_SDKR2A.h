// Scheme "EMP File System for SDKR2A": the plain skip placement for a file
// system that keeps its two control blocks at the device start, MBBS in
// block 0 and IFBS in block 1; a socket on which either is bad fails. A
// block is bad only where spare bytes 0, 1 and 5 all differ from 0xFF.
#pragma once

#include "SchemeRegistration.h"
#include "SkipMarkListBase.h"

class BBMgr_EMP_SDKR2A : public SkipMarkListBase {
    BB_SCHEME_CLASS(BBMgr_EMP_SDKR2A, SkipMarkListBase)

    ~BBMgr_EMP_SDKR2A() override;

    // The base set-up, then the mark-code list (once).
    void Initialize() override;
    using SkipMarkListBase::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) override;
    // The base checks, then a failure for each socket whose block 0 or 1 is bad.
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;

    static constexpr u32 kMarkBufferCodes = 9;  // 18 bytes: seven codes and two spare
};
