// Scheme "NFC MPF": the generic multiple-partition layout with a mark table
// of its own (spare words 0 and 53 on 8-bit devices, 0 and 5 on 16-bit
// ones) and the initial bad blocks filled with zeros at the first Program.
// It computes no error-correcting code.
#pragma once

#include "BBMgr_GenericMPF.h"
#include "HostBuffer.h"
#include "SchemeRegistration.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
    BB_SCHEME_CLASS(BBMgr_NFC_ECC_Multiple_Parition, BBMgr_GenericMPF)

    // The generic constructor, then the table by the device width (553 for a
    // width of neither 8 nor 16 bits).
    BBMgr_NFC_ECC_Multiple_Parition(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_NFC_ECC_Multiple_Parition() override;

    int FillBadBlocksWithZeros() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    HostBuffer<u16> m_NfcBBmark_p;  // 64 codes from the host
};
