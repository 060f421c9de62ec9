// Scheme "Monahans with BCH ECC": the Monahans remap table page protected by
// the boot ROM's 30-byte BCH code in spare bytes 32..61.
#pragma once

#include "BBMgr_Monahans.h"

class BBMgr_Monahans_with_BCH_ECC : public BBMgr_Monahans {
    BB_MONAHANS_SCHEME_CLASS(BBMgr_Monahans_with_BCH_ECC, BBMgr_Monahans)

    // The traces are those of the Monahans BBM scheme; the errors are this scheme's.
    void Initialize() override;

protected:
    // The code covers 2080 bytes: only 2048-byte pages have them in place.
    void CheckPageLayout(SourcePlace place) override;
    void WriteCheckBytes(u8* page) override;
};
