// Scheme "Skip BBT": the plain skip placement, with image block 0 of every
// socket replaced by the target loader's logical-to-physical table: entry i,
// a big-endian 16-bit number, is the device block that holds image block i
// on that socket, main bytes / 2 entries a page from page 0, 0xFF around
// them. Image blocks from "Special partition end block" on are not
// programmed.
#pragma once

#include "BBMgr_Skip.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgr_Skip_BBT : public BBMgr_Skip {
    BB_SCHEME_CLASS(BBMgr_Skip_BBT, BBMgr_Skip)

    ~BBMgr_Skip_BBT() override;

    // Deselects the blocks from the end block on, selects block 0, and takes
    // the tables and page buffers (once).
    void Initialize() override;
    // The base checks, then every socket's table (mapblock).
    bool BadBlocksReadNotify() override;
    // Block 0: each socket's table pages; every other block the image's.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    // Fills the tables from the skip translation; answers 1.
    int mapblock();

    u16 m_EndBlock = 0;
    u32 m_TableEntries = 0;  // N: device blocks less the most bad blocks
    SocketBuffers<u16> m_Table;
    SocketBuffers<u8> m_PageBuf;

private:
    u32 EntriesPerPage() const;
    u32 PageBufferBytes() const;
    void BuildTablePage(int socket, u32 page);
};
