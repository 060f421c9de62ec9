// Scheme "Qualcomm MSM6100 style": the skip scheme under its own id; the base
// of the multi-partition families.
#pragma once

#include "BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
public:
    BBMgr_Qualcomm(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlk, u32 blkBadMax, u32 mainWords, u32 spareWords,
                   FlashProgAPI* api, u8 dataWidth, u32 dieAvailLo, u32 dieDataLo, u32 dieAvailHi, u32 dieDataHi,
                   u32 wholeAvailSize, u32 markOffset);
    ~BBMgr_Qualcomm() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void NewImageDataNotify() override;
};
