// Scheme "Skip PalmOne": the image in order, skipping each socket's bad
// blocks, with page 15 of logical block 0 replaced on every socket by a list
// page: a signature, the socket's bad blocks as 32-bit numbers, an end
// marker, and a CRC-32 of the main area in the spare area. A socket with
// more than two bad blocks among blocks 0 to 3 fails.
#pragma once

#include "SchemeRegistration.h"
#include "SocketBuffers.h"
#include "SkipSchemeBase.h"

class BBMgr_Skip_PalmOne : public SkipSchemeBase {
    BB_SCHEME_CLASS(BBMgr_Skip_PalmOne, SkipSchemeBase)

    static constexpr u32 kListPage = 15;

    ~BBMgr_Skip_PalmOne() override;

    // The list buffers (once) and the mark position, then the base set-up.
    void Initialize() override;
    using SkipSchemeBase::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound) override;
    // Block 0 page 15: the four list pages, built afresh.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    // The base checks, then MapBlocks (also when the base answered stop).
    bool BadBlocksReadNotify() override;

    // Takes each socket's listed bad blocks and fails a socket with more
    // than two of them below block 4.
    void MapBlocks();
    // The CRC of the list page: the register is loaded with the first four
    // bytes and the rest shifted in (CRC-32/BZIP2 of all bytes but the last
    // four, XORed with those four read big-endian).
    static u32 calc_crc(const u8* bytes, int length);

    SocketBuffers<u8> m_BadHi;
    SocketBuffers<u8> m_BadLo;
    SocketBuffers<u32> m_BadList;
    u32 m_ListSignature = 0;
    u32 m_ListEnd = 0;
    SocketBuffers<u8> m_ListPage;
    u32 m_ListCount[MAX_SOCKETS] = {};

private:
    void BuildListPage(int socket);
    u32 ListCapacity() const;
};
