// Scheme "RBALGE25": a fixed layout for a 2048-block device. Blocks 0-1975
// are the user area (image block b on device block b), 1976-1983 the table
// area holding a primary and a duplicate table block, 1984 to the end the
// reserved area. A bad block below the reserved area is redirected to a good
// reserved block taken from the device top downwards, and each socket's
// table page lists its redirections. The pages the scheme builds carry the
// BCH-4 spare code; image pages pass through unchanged.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgrRBALGE25 : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgrRBALGE25, BadBlockMgr)

    ~BBMgrRBALGE25() override;

    // Fixes the layout and refuses a device it does not fit, before any
    // block flag changes; then the buffers and the table blocks' flags.
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // Page 0 of a table block: each socket's table page; its other pages
    // the shared filler page.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;

    // Header of one socket's table page.
    struct BadBlkInfo {
        u32 magic;
        u32 dwBadBlkCnt;
        u32 dwReDirectBlkIdx;
    };

    static constexpr u32 kMagic = 0x8192A5A7u;
    static constexpr u32 kTableBlock = 1976;
    static constexpr u32 kRbaStart = 1984;

    u32 m_usRBAStart;
    u32 m_usRBASize;
    u32 m_usUBAStart;
    u32 m_usUBASize;
    SocketBuffers<u8> m_BMPBuffer;
    BadBlkInfo m_stBadBlkInfo[MAX_SOCKETS];
    SocketBuffers<u32> dwBlockMap;
    u32 m_BBTBlock;
    u32 m_BBTDupBlock;
    HostBuffer<u8> m_PBankpage;

    // Each socket's replacements, map and table blocks, failing the sockets
    // it cannot serve; true = the host reports no socket left.
    bool MapBlocks();
    // Each socket's table page from its list.
    void BMPBufferGenerate();
    // The BCH-4 spare code of every sector of a page.
    void SetSpareAreaValues(u8* page) const;

private:
    u32 PageBytes() const { return (m_page_size + m_spare_size) * m_dev_word_size; }
    u32 MainBytes() const { return m_page_size * m_dev_word_size; }
    void AssignReplacements(int socket);
    // False when the socket has no good block for a table copy.
    bool PlaceTableBlocks(int socket);
};
