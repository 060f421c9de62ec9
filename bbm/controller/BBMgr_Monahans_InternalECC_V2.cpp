#include "BBMgr_Monahans_InternalECC_V2.h"

#include "BBMgr_Monahans_InternalECC.h"
#include "ose.h"

BB_SCHEME(BBMgr_Monahans_InternalECC_V2, "Monahans with InternalECC V2", 233, BBMgr_Monahans_InternalECC_V2)

namespace {
constexpr int kAllSockets = 0xF;
}

BBMgr_Monahans_InternalECC_V2::~BBMgr_Monahans_InternalECC_V2() {
    dbgprintf("BBMgr_Monahans_InternalECC_V2: dtor\n");
}

void BBMgr_Monahans_InternalECC_V2::Initialize() { InitializeMonahans("BBMgr_Monahans_InternalECC_V2", BB_HERE); }

BB_MONAHANS_RANGE_CHECKS(BBMgr_Monahans_InternalECC_V2)

void BBMgr_Monahans_InternalECC_V2::ReadEarlySettings() {
    u32 value = 0;
    m_omap_ecc_blk_cnt = m_api_p->SpecialFeatureGet("OMAP ECC Block Cnt", &value) ? value : 1;
}

int BBMgr_Monahans_InternalECC_V2::QueryExpOnChipECCState(int block) {
    return block < s32(m_omap_ecc_blk_cnt) ? 0 : kAllSockets;
}

void BBMgr_Monahans_InternalECC_V2::WriteCheckBytes(u8* page) {
    if (!m_update_ecc) return;
    if (s32(m_omap_ecc_blk_cnt) > 0)
        WriteSixByteCodes(page);
    else
        BBMgr_Monahans_InternalECC::EraseOnChipCodeBytes(page, m_main_bytes);
}
