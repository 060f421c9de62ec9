// Scheme "Voicemate2" (layout B): fixed regions up to block 448, a floating
// single block, seven floating pairs and two floating four-block regions
// after block 65, and "Voicemate2 - language cnt" (4 or 5) groups of 398
// blocks at the device end (Voicemate2Base). Needs a device of at least
// 449 + 398 x the count blocks.
#pragma once

#include "SchemeRegistration.h"
#include "Voicemate2Base.h"

class BBMgr_Voicemate2_1 : public Voicemate2Base {
    BB_SCHEME_CLASS(BBMgr_Voicemate2_1, Voicemate2Base)

    ~BBMgr_Voicemate2_1() override;

    void Initialize() override;

    u32 m_LanguageCount = 0;

protected:
    // Reads the language count first.
    void DescribeLayout(Layout& layout) override;
};
