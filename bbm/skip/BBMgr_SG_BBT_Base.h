// What the two SG BBT skip schemes share: per-socket block maps, and a
// mirrored bad-block table in the two highest good blocks of each device.
// Each copy is two pages: a header page ("BBT", the copy number, the
// socket's bad-block count) and a page with the socket's two-bit block map;
// every 256 bytes of both pages carry a 16-bit chunk code in the spare
// area. The copies are built in the host's workspace, four pages a socket.
//
// Not a scheme of its own. The schemes keep how they map the image blocks,
// what they select for programming and their file's errors.
#pragma once

#include "BBMgr_Skip.h"
#include "SocketBuffers.h"

class BBMgr_SG_BBT_Base : public BBMgr_Skip {
public:
    // Refuses (at `caller`, 553) a main area that is not 2048 words; the
    // engine reads the bad-block marks at byte 48.
    BBMgr_SG_BBT_Base(const BB_SCHEME_PARAMS& params, u32 markOffset, SourcePlace caller);

    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    using BBMgr_Skip::BlockNumTranslate;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void NewDevicesNotify() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;

    // Derived sizes.
    u32 m_MainBytes;
    u32 m_SpareBytes;
    u32 m_PageBytes;
    u32 m_BlockBytes;
    SocketBuffers<u32> m_BlockMap;  // logical -> device block, all ones = none
    u8* m_Workspace;               // four pages per socket index: main copy, mirror copy

protected:
    static constexpr u32 kNoBlock = 0xFFFFFFFF;

    // Table geometry this device can hold (552) and the block maps (553 when
    // the host has no memory), at `caller`.
    void AllocateBlockMaps(SourcePlace caller);
    // Selects the two table blocks, commits, takes the workspace (545 when
    // smaller than four pages a socket).
    void SelectTablesAndTakeWorkspace(SourcePlace caller);
    void ClearBlockMaps();
    // Image blocks dev-1 and dev-2 to the highest good block and the next
    // good block below it; answers the lower one (kNoBlock: none).
    u32 MapTableBlocks(int socket);
    void BuildTables(int socket);
    bool IsListedBad(int socket, u32 block) const;

private:
    u8* CopyPage(int socket, u32 copy, u32 page) const;
};
