#include "BBMgr_Monahans_with_BCH_ECC.h"

BB_SCHEME(BBMgr_Monahans_with_BCH_ECC, "Monahans with BCH ECC", 248, BBMgr_Monahans_with_BCH_ECC)

void BBMgr_Monahans_with_BCH_ECC::Initialize() { InitializeMonahans("BBMgr_Monahans", BB_HERE); }

BB_MONAHANS_RANGE_CHECKS(BBMgr_Monahans_with_BCH_ECC)

void BBMgr_Monahans_with_BCH_ECC::CheckPageLayout(SourcePlace place) { CheckBootRomPage(place); }

void BBMgr_Monahans_with_BCH_ECC::WriteCheckBytes(u8* page) {
    if (m_update_ecc) WriteBootRomCheckBytes(page);
}
