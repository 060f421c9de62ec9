#include "BBMgr_Monahans_InternalECC.h"

#include <cstring>

#include "ose.h"

BB_SCHEME(BBMgr_Monahans_InternalECC, "Monahans with InternalECC", 230, BBMgr_Monahans_InternalECC)

namespace {
constexpr u32 kPieceBytes = 512;
constexpr int kAllSockets = 0xF;
}  // namespace

BBMgr_Monahans_InternalECC::~BBMgr_Monahans_InternalECC() { dbgprintf("BBMgr_Monahans_InternalECC: dtor\n"); }

void BBMgr_Monahans_InternalECC::Initialize() { InitializeMonahans("BBMgr_Monahans_InternalECC", BB_HERE); }

BB_MONAHANS_RANGE_CHECKS(BBMgr_Monahans_InternalECC)

int BBMgr_Monahans_InternalECC::QueryExpOnChipECCState(int block) {
    (void)block;
    return kAllSockets;
}

void BBMgr_Monahans_InternalECC::EraseOnChipCodeBytes(u8* page, u32 mainBytes) {
    for (u32 k = 0; k < mainBytes / kPieceBytes; ++k) std::memset(page + mainBytes + 16 * k + 8, 0xFF, 8);
}

void BBMgr_Monahans_InternalECC::WriteCheckBytes(u8* page) {
    if (m_update_ecc) EraseOnChipCodeBytes(page, m_main_bytes);
}
