// Scheme "X-Loader Skip": the generic multiple-partition scheme under its own
// id and name.
#pragma once

#include "BBMgr_GenericMPF.h"

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
public:
    BBMgr_XLoader_Skip(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlk, u32 blkBadMax, u32 mainWords,
                       u32 spareWords, FlashProgAPI* api, u8 dataWidth, u32 dieAvailLo, u32 dieDataLo,
                       u32 dieAvailHi, u32 dieDataHi, u32 wholeAvailSize, u32 markOffset);
    ~BBMgr_XLoader_Skip() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
