// Scheme "MTK Android Nand Writer 6516": the skip placement, plus one
// marker block, the last image block, on the last device block of every
// socket. Four of its pages carry the text "RE-MARK BAD BLOCK MECHANISM IS
// ENABLED!!" and a zero byte at the spare position "BB: mark position"
// names; its last page carries the socket's bad blocks, so that the
// target's driver can mark them again. A socket whose last block is bad, or
// whose image would reach it, fails at power-up.
#pragma once

#include "SchemeRegistration.h"
#include "SkipExtraBlockBase.h"
#include "SocketBuffers.h"

class BBMgr_MTK6516 : public SkipExtraBlockBase {
    BB_SCHEME_CLASS(BBMgr_MTK6516, SkipExtraBlockBase)

    // Returns the page buffers to the host.
    ~BBMgr_MTK6516() override;

    // Reads the mark position, takes the page buffers and selects the
    // marker block for programming.
    void Initialize() override;
    // The base checks, then the marker block's sockets; the bad-block list
    // page is ready afterwards.
    bool BadBlocksReadNotify() override;
    // The image, with the marker block's pages in place of block K's.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    // 1: the engine erases through the translation, the marker block included.
    int NeedBBMStyleErase() override;
    using SkipExtraBlockBase::BlockNumTranslate;
    // Block K on the last device block everywhere; others by the skip rule.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) override;

    static constexpr u32 kDefaultMarkPosition = 24;
    // The setting's value that stands for the default position.
    static constexpr u32 kDefaultPositionCode = 0x0FFFFFFF;

    u32 m_MarkBlock = kNoBlock;     // K: the last image block
    u8 m_bSetBBTable = 0;           // the bad-block list page is ready
    u32 m_MarkPosition = kDefaultMarkPosition;  // P: the zero byte is page byte main + 2P
    SocketBuffers<u8> m_PageBuf_p;

private:
    // Fails each active socket whose marker block is bad or whose image
    // would reach it; true when no socket is left.
    bool FailSocketsWithoutMarkerBlock();
    bool IsMarkerPage(u32 page) const;
    void BuildMarkerPage(u8* page) const;
    void BuildListPage(int socket, u8* page) const;
    void ReadMarkPosition();
};
