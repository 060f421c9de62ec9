// Scheme "Skip HCC EFFS": the plain skip placement for a target file system
// that finds each device's bad blocks in the last page of image block 0: a
// signature, a CRC, the socket's bad blocks as 16-bit numbers, and in the
// spare area a check word and a constant. Laid out for a 2,048-byte main
// area.
#pragma once

#include "BBMgr_Skip.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
    BB_SCHEME_CLASS(BBMgr_Skip_HCC_EFFS, BBMgr_Skip)

    ~BBMgr_Skip_HCC_EFFS() override;

    // The base set-up and a list page per socket (once); refuses a main area
    // other than 2,048 bytes.
    void Initialize() override;
    // The base checks, then every socket's list page.
    bool BadBlocksReadNotify() override;
    // Image block 0's last page is the socket's list page.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;

    u32 m_PageBytes = 0;
    SocketBuffers<u8> m_ListPage;

private:
    void BuildListPage(int socket);
    // The spare check word and the CRC, each written low byte first.
    static void CalculateECC_SpareArea(const u8* data, u32 length, u8* out);
    static void CalculateECC_Page63_CRC32(const u8* data, u32 length, u8* out);
};
