#include "BBMgr_Monahans_AtmelECC.h"

#include "SmartMediaEcc21.h"
#include "ose.h"

BB_SCHEME(BBMgr_Monahans_AtmelECC, "Monahans with AtmelECC", 201, BBMgr_Monahans_AtmelECC)

namespace {
constexpr u32 kPieceBytes = 512;
constexpr u32 kHalfBytes = 256;
}  // namespace

BBMgr_Monahans_AtmelECC::~BBMgr_Monahans_AtmelECC() { dbgprintf("BBMgr_Monahans_AtmelECC: dtor\n"); }

void BBMgr_Monahans_AtmelECC::Initialize() { InitializeMonahans("BBMgr_Monahans_AtmelECC", BB_HERE); }

BB_MONAHANS_RANGE_CHECKS(BBMgr_Monahans_AtmelECC)

void BBMgr_Monahans_AtmelECC::ReadExtraSettings() {
    u32 value = 0;
    m_ecc_byte_swap = m_api_p->SpecialFeatureGet("ECC Byte Swap Enable", &value) && value != 0;
}

void BBMgr_Monahans_AtmelECC::ECC_Monahans_2_3BByte(const u8* data, u8* ecc) {
    for (u32 h = 0; h < 2; ++h) {
        u8 half[kHalfBytes];
        for (u32 i = 0; i < kHalfBytes; ++i) half[i] = data[kHalfBytes * h + (i ^ 1)];
        SmartMediaEcc21(half, &ecc[3 * h], &ecc[3 * h + 1], &ecc[3 * h + 2]);
    }
}

void BBMgr_Monahans_AtmelECC::WriteCheckBytes(u8* page) {
    if (!m_update_ecc) return;
    const bool swap = m_dev_word_size == 2 && !m_ecc_byte_swap;
    for (u32 k = 0; k < m_main_bytes / kPieceBytes; ++k) {
        u8 ecc[6];
        ECC_Monahans_2_3BByte(page + kPieceBytes * k, ecc);
        PutSixBytePieceCodes(page, ecc, k, swap);
    }
}
