// Scheme "None": the image goes one to one onto every socket; bad blocks are
// ignored and never fail a socket.
#pragma once

#include "BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
public:
    // Reads the optional setting "Bad Block Marker Offset": 1 on a device with
    // 2048-word pages moves the engine's bad-block mark position to 48.
    BBMgr_None(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlk, u32 blkBadMax, u32 mainWords, u32 spareWords,
               FlashProgAPI* api, u8 dataWidth, u32 dieAvailLo, u32 dieDataLo, u32 dieAvailHi, u32 dieDataHi,
               u32 wholeAvailSize, u32 markOffset);
    ~BBMgr_None() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;
};
