// Scheme "HYUNDAI": the user area is written one-to-one; a bad user block is
// redirected into a reserved area counted down from the top (20 blocks per
// 1024), and each socket's table page (16-bit fields, the 3-byte Hamming
// code of its first 512 bytes in the spare area) sits on page 0 of the
// device's last two blocks. Laid out for 1024 or 2048 blocks of 2048 + 64
// byte pages.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgrHYUNDAI : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgrHYUNDAI, BadBlockMgr)

    ~BBMgrHYUNDAI() override;

    // The layout from the device size; refuses devices and pages it does
    // not serve before any block flag changes.
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // Page 0 of the two table blocks: each socket's table page.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;

    static constexpr u16 kMagic = 0x817E;

    u32 m_usRBAStart;
    u32 m_usRBASize;
    u32 m_usUBAStart;
    u32 m_usUBASize;
    SocketBuffers<u8> m_BMPBuffer;
    u16 m_badBlkCount[MAX_SOCKETS];
    SocketBuffers<u32> dwBlockMap;
    u32 m_BBTBlock;
    u32 m_BBTDupBlock;

    // Each socket's replacements, map and table blocks, failing the sockets
    // it cannot serve; true = the host reports no socket left.
    bool MapBlocks();
    void BMPBufferGenerate();
    // The inverted 3-byte code of the first 512 main bytes, in spare bytes 6-8.
    static void SetSpareAreaValues(const u8* mainArea, u8* spareArea);

private:
    // False when a listed user block finds no replacement left.
    bool AssignReplacements(int socket);
    u32 PageBytes() const { return m_main_bytes + m_spare_bytes; }
};
