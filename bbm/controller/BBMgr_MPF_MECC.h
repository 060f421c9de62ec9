// Scheme "MPF MECC": "Generic MPF NFC BBT ECC" with a four-byte Hamming code
// (HammingParityWords) as the table page's check bytes in place of the
// Reed-Solomon code. The four bytes stand at the first four check-byte
// places of each sector (519..522 and 1047..1050); the other check-byte
// places stay 0xFF.
#pragma once

#include "BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "SchemeRegistration.h"

class BBMgr_MPF_MECC : public BBMgr_GMPF_NFC_IMX35_BBT {
    BB_SCHEME_CLASS(BBMgr_MPF_MECC, BBMgr_GMPF_NFC_IMX35_BBT)

    // The four check bytes of the 512 bytes at page + offset.
    static void ComputeECC_V1(const u8* page, u8* out, int offset);
    const ImxNfcTablePage::CheckCode& TableCheckCode() const override;
    const char* NotePrefix() const override { return "BBMgr_MPF_MECC"; }
    // Without a table partition page 0 of the top blocks passes in silence.
    bool PostsPageLineWithoutTable() const override { return false; }

protected:
    void ReadSchemeSettings() override;
};
