// Scheme "Skip with DPS": image blocks skip bad blocks from block 0, except
// the last four, which carry the target's boot structure and go to the four
// highest good blocks of each device, in order. Page 0 of those four blocks
// gets the socket's own block numbers patched into its boot structure
// (DpsBootStructure) and fresh sector check bytes.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgr_Skip_DPS : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgr_Skip_DPS, BadBlockMgr)

    static constexpr u32 kBootBlocks = 4;
    static constexpr u32 kMarkCodes = 56;

    ~BBMgr_Skip_DPS() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;
    // Below the boot blocks: the skip rule from `lowerBound`; error 40 for
    // any socket whose result reaches the device end. The boot blocks: the
    // four highest good blocks.
    virtual void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound);

    SocketBuffers<u8> m_PageBuf;
    HostBuffer<u16> m_SpecialBBmark_p;

private:
    u32 FirstBootBlock();
    u32 BootBlockOnSocket(int socket, u32 logical);
    void BuildMarkCodes();
    // The boot page of socket s: the image's page with the socket's blocks.
    void PatchBootPage(int socket);
    u32 SkipPastBadBlocks(int socket, u32 value) const;
    u32 MoveBelowBadBlocks(int socket, u32 value) const;
};
