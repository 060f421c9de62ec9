// Scheme 140, for jobs that read a device into the image: a window of device
// blocks (a start and a count) is read, either into the same image blocks or
// moved to the image's start, and the blocks listed bad can be left out (their
// pages answer null). It can hand the engine a mark description of its own.
// It builds no pages and never stops a job for bad blocks.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"
#include "HostBuffer.h"

class BBMgr_ReadBack : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgr_ReadBack, BadBlockMgr)

    ~BBMgr_ReadBack() override;

    // Reads the window and mark settings; out-of-range start and count values
    // are replaced by ones that stay on the device and in the image.
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    // The image page of `block`, or null outside the window and for a block
    // listed bad on any socket (unless bad blocks are read).
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& window) override;
    // No limit, block-0 or required-block checks: bad blocks only null pages.
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    u8 m_ReadBadBlocks = 0;
    u8 m_MoveReadBlocks = 0;
    u32 m_ReadStartBlk = 0;
    u32 m_ReadBlkCount = 0;
    u8 m_DefaultBBMark = 1;
    HostBuffer<u16> m_SpecialBBmark_p;  // held only with a mark style set

private:
    u32 SameLayoutBlocks() const;
    void ReadWindowSettings();
    void ReadMarkSettings();
    void PostBanner();
    void PostSummary();
    // The device block logical block `block` is read from.
    u32 DeviceBlockOf(u32 block) const { return m_MoveReadBlocks ? block + m_ReadStartBlk : block; }
    bool InWindow(u32 block) const;
    bool ListedOn(int socket, u32 block) const { return ListedInRange(socket, block, block) != 0; }
};
