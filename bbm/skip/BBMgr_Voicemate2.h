// Scheme "Voicemate2" (layout A): fixed regions up to block 512, seven
// floating pairs and a floating three-block region after block 65, three
// 398-block groups before a last 330-block region at the device end
// (Voicemate2Base). Needs a device of at least 2,037 blocks.
#pragma once

#include "SchemeRegistration.h"
#include "Voicemate2Base.h"

class BBMgr_Voicemate2 : public Voicemate2Base {
    BB_SCHEME_CLASS(BBMgr_Voicemate2, Voicemate2Base)

    ~BBMgr_Voicemate2() override;

    void Initialize() override;

protected:
    void DescribeLayout(Layout& layout) override;
};
