// Scheme "Samsung Windows CE style": the image shifted by one page (its
// first page goes to page 0 of a table block at the top of the device, every
// other page one page earlier), bad blocks replaced by blocks taken downward
// from below the table block, and the per-block replacement table (BBFI) in
// pages 1 and up of the table block.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgr_SamMS : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgr_SamMS, BadBlockMgr)

    ~BBMgr_SamMS() override;

    // Reads the image's first page, allocates the tables; refuses a geometry
    // whose table the table block's pages cannot hold.
    void Initialize() override;
    // The table block for the last logical block, else the block's entry.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // The one-page shift and the table block's pages.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    // Chooses each socket's table block and builds its table; true = no socket left.
    bool BadBlocksReadNotify() override;

    // Where block `block`'s entry lies in a table buffer.
    u8* GetPointerToBlockInBBFI(u8* buffer, u32 block);

    struct SocketTable {
        u32 m_BBFIBlk;    // the socket's table block
        u32 m_BBFICount;  // the count written into the table
        u32 m_BBFINext;   // the next replacement candidate
    };
    SocketTable m_socket[MAX_SOCKETS];
    SocketBuffers<u8> m_pBBFI;  // each socket's table buffer
    HostBuffer<u8> m_FirstPage;
    HostBuffer<u8> m_NextPage;
    HostBuffer<u8> m_FirstSpare;
    u32 m_BBFISize;

private:
    u32 TableBlockLogical() const { return m_dev_blocks - m_blk_bad_max - 1; }
    u32 EntryOffset(u32 block) const;
    bool IsListed(int s, u32 block) const;
    // Builds one socket's table; false when the socket cannot be served.
    bool BuildTable(int s);
    void CompletePage(u8* buffer, u32 block);
    bool FailSocket(int s);
    // Page 0 of the next image block into m_NextPage, erased beyond the image.
    void ReadNextBlockPage0(u32 block);
};
