// Scheme "MPF IECC": the partitions of "Generic MPF NFC BBT ECC" with every
// partition an ordinary skipping one, no bad-block table written or read,
// and the device's own error correction asked for from the block given by
// "Internal ECC Starting Block #" on.
#pragma once

#include "BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "SchemeRegistration.h"

class BBMgr_MPF_IECC : public BBMgr_GMPF_NFC_IMX35_BBT {
    BB_SCHEME_CLASS(BBMgr_MPF_IECC, BBMgr_GMPF_NFC_IMX35_BBT)

    static constexpr int kOnChipEccOn = 15;

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    u32 GetNumBlocksPreProg() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) override;
    int BB_TableGetNumPages() override;
    int BB_GetBadBlockInfo(u8* badBlockInfo) override;
    int QueryExpOnChipECCState(int block) override;

    u32 m_IntEccStartBlock = 0;

protected:
    void ReadSchemeSettings() override;
};
