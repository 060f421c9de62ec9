#include "BBMgr_NFC_ECC_Multiple_Partition.h"

#include "ose.h"

BB_SCHEME(BBMgr_NFC_ECC_Multiple_Partition, "NFC MPF", 129, BBMgr_NFC_ECC_Multiple_Parition)

namespace {

constexpr u32 kEntries = 64;

}  // namespace

BBMgr_NFC_ECC_Multiple_Parition::BBMgr_NFC_ECC_Multiple_Parition(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_GenericMPF(params, markOffset) {
    RefuseOtherWidths(BB_HERE);
    m_NfcBBmark_p.Allocate(*m_api_p, kEntries, BB_HERE, "Out of memory for the bad block mark codes");
    for (u32 k = 0; k < kEntries; ++k) m_NfcBBmark_p[k] = SpecialBBmarkCodes::IGNORE;
    if (m_data_width == 8) {
        m_NfcBBmark_p[0] = m_NfcBBmark_p[53] = SpecialBBmarkCodes::LOW_BYTE_ERASED;
        m_NfcBBmark_p[54] = SpecialBBmarkCodes::END;
    } else {
        m_NfcBBmark_p[0] = m_NfcBBmark_p[5] = SpecialBBmarkCodes::WORD_ERASED;
        m_NfcBBmark_p[6] = SpecialBBmarkCodes::END;
    }
}

BBMgr_NFC_ECC_Multiple_Parition::~BBMgr_NFC_ECC_Multiple_Parition() = default;

int BBMgr_NFC_ECC_Multiple_Parition::FillBadBlocksWithZeros() { return 1; }

bool BBMgr_NFC_ECC_Multiple_Parition::HasSpecialBBmark() { return true; }

u16* BBMgr_NFC_ECC_Multiple_Parition::GetSpecialBBmark() { return m_NfcBBmark_p; }
