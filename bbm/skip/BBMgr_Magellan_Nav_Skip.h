// Scheme "Magellan Navigation large blocks": the plain skip placement; a
// block is bad where spare byte 5 of a mark page is not 0xFF. 8-bit devices
// only.
#pragma once

#include "SchemeRegistration.h"
#include "SkipMarkListBase.h"

class BBMgr_Magellan_Nav_Skip : public SkipMarkListBase {
    BB_SCHEME_CLASS(BBMgr_Magellan_Nav_Skip, SkipMarkListBase)

    ~BBMgr_Magellan_Nav_Skip() override;

    // Builds the mark-code list (once), then the base set-up.
    void Initialize() override;
    using SkipMarkListBase::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) override;
    bool HasSpecialBBmark() override;

    static constexpr u32 kMarkCodes = 64;  // the last one is the end code
};
