// Scheme 214: a HiFFS replacement area at the device end. The image is
// written one to one; a bad user block is replaced by a block taken from the
// top of the device. The replacement area (bad-block limit + 2 blocks) opens
// with two map blocks, the first two good blocks of the area, whose page 0
// holds one map sector (HiFFSMapSector) naming every replacement. The image
// stands for the map blocks by two of its blocks just below its own
// replacement-area part; the rest of that part is not written.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"
#include "HostBuffer.h"

class BBMgr_TD_HIFFS : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgr_TD_HIFFS, BadBlockMgr)

    BBMgr_TD_HIFFS(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_TD_HIFFS() override;

    // Refuses a limit the one map sector cannot hold and a layout past the
    // device, then selects the two map image blocks and deselects the image's
    // replacement-area blocks.
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // Page 0 of a map image block is that socket's map sector.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    // Finds the map blocks and replacements and builds the map pages.
    bool BadBlocksReadNotify() override;

    u32 m_Map_LogBlk_1 = 0;
    u32 m_Map_LogBlk_2 = 0;
    u32 m_RBAStart = 0;
    u32 m_Map_PhyBlk_1[MAX_SOCKETS] = {};
    u32 m_Map_PhyBlk_2[MAX_SOCKETS] = {};
    u8* m_MapPage_1[MAX_SOCKETS] = {};
    u8* m_MapPage_2[MAX_SOCKETS] = {};

private:
    u32 MapEntries() const { return m_blk_bad_max + 2; }
    bool IsMapImageBlock(u32 logical) const { return logical == m_Map_LogBlk_1 || logical == m_Map_LogBlk_2; }
    void CheckLayout();
    void AllocatePages();
    void FindMapBlocks(int socket);
    void BuildMap(int socket, u32* entries);
    u32 ReplacementFor(int socket, u32 listIndex) const;

    HostBuffer<u8> m_PageStore;
};
