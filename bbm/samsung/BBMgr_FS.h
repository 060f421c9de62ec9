// Scheme "File System style": every image block stays at its own device
// block; bad blocks are replaced by blocks of a reserved area at the device
// end, and each socket's replacements are listed in a remap table that
// takes page 0 of block 0 from byte 8 on (so block 0 must be good).
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgrFS : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgrFS, BadBlockMgr)

    ~BBMgrFS() override;

    // Reserved area = the last "BB: max allowed" blocks; block 0 becomes the
    // required-good area. Refuses a limit whose table the remap page cannot hold.
    void Initialize() override;
    // The socket's replacement for a listed block, else the block itself.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // Block 0, page 0: each socket's remap page; every other page the image's.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;

    // Builds the replacements and remap tables of every socket; true = no socket left.
    bool BMPBufferGenerate();

    u32 m_usRBAStartNo;
    u32 m_usRBABlkAmount;
    u32 m_pageBytes;
    SocketBuffers<u8> m_FSMap;
    SocketBuffers<u8> m_FSMapPage0;

private:
    // Assigns the socket's replacements; false when the reserved area runs out.
    bool AssignReplacements(int s, u32& assigned);
    void WriteTable(int s, u32 entries);
};
