// Scheme "None": the image goes one to one onto every socket; bad blocks are
// ignored and never fail a socket.
#pragma once

#include "SchemeRegistration.h"
#include "BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgr_None, BadBlockMgr)

    // Reads the optional setting "Bad Block Marker Offset": 1 on a device with
    // 2048-word pages moves the engine's bad-block mark position to 48.
    BBMgr_None(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_None() override;

    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;
};
