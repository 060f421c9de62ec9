// Scheme "Monahans with AtmelECC": the Monahans remap table page with two
// SmartMedia three-byte codes per 512-byte piece as its check bytes, each
// over a pair-exchanged half; on 16-bit devices a setting decides whether
// the six bytes are stored pair-exchanged.
#pragma once

#include "BBMgr_Monahans.h"

class BBMgr_Monahans_AtmelECC : public BBMgr_Monahans {
    BB_MONAHANS_SCHEME_CLASS(BBMgr_Monahans_AtmelECC, BBMgr_Monahans)
    ~BBMgr_Monahans_AtmelECC() override;

    void Initialize() override;

    // Reads 512 bytes (unchanged), writes ecc[0..5].
    static void ECC_Monahans_2_3BByte(const u8* data, u8* ecc);

    u8 m_ecc_byte_swap = 0;

protected:
    void ReadExtraSettings() override;
    void WriteCheckBytes(u8* page) override;
};
