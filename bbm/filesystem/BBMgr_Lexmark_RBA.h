// Scheme "Lexmark RBA style": the image is written block for block from
// block 0; a reserved area of "Lex: Number of Reserved blocks" at the device
// top is not programmed, and the k-th listed bad block of a socket is
// replaced by device block (device blocks - k), a replacement that is itself
// listed being followed on. Block 0 carries, patched into the image's own
// pages, a device header (page 0) and the bad-block table (page 30 of a
// 512-byte page, 63 of a 2048-byte page), each patched sector with its
// parity word and CRC byte in its spare chunk. The table is also the
// scheme's bad-block mark: read back at power-up in table mark style.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgrLexmarkRBA : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgrLexmarkRBA, BadBlockMgr)

    BBMgrLexmarkRBA(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgrLexmarkRBA() override;

    // The settings, refused before any block flag changes when they do not
    // fit; then the reserved area's flags and the buffers.
    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    // Follows the socket's replacement chain; a socket the scheme failed gets
    // kNoBlock. `lowerBound` is not used.
    virtual void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS], u32 lowerBound);
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // Block 0's header page and table page per socket; every other page the
    // image's.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    // The image page, never the scheme's page copies.
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& window) override;

    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableGetNumPages() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    // Each active socket's table entries into the bad-block info; entries
    // naming no block of the device are left out.
    int BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) override;
    int BB_GetBadBlockInfo(u8* badBlockInfo) override;

    int ErrorBitsAllowedPerSector(int logicalBlock) override;
    int TotallyErrorBitsAllowedInBlock(int logicalBlock) override;

    // The entry area is one sector (128 entries); the read-back scans 64.
    static constexpr u32 kSectorEntries = 128;
    static constexpr u32 kReadBackEntries = 64;

    u32 m_ReservedBlocks;
    u32 m_NextReservedBlock;
    u32 m_DataSwapMode;
    SocketBuffers<u8> m_TablePage_p;
    SocketBuffers<u32> m_ReplaceBlock;
    u32 m_ManufactoryID;
    u32 m_DeviceID;
    u32 m_TableOffset;
    s32 m_TableRead[MAX_SOCKETS];
    HostBuffer<u8> m_BadBlockInfo_p;
    SocketBuffers<u8> m_PageCopy_p;
    s32 m_MaxErrBitsPerBlock;
    s32 m_NoErrBitsStart;
    s32 m_NoErrBitsNum;
    // False for a socket whose replacements were not built at this power-up.
    bool m_SocketServed[MAX_SOCKETS];

private:
    void ReadSettings();
    void AllocateBuffers();
    // Listed blocks a socket may have: the reserved area, the read-back and
    // the entry sector all hold them.
    u32 ListedLimit() const;
    void BuildReplacements(int socket);
    // Where the chain of replacements from device block `block` ends on the
    // socket; kNoBlock when it never ends or runs out of blocks.
    u32 ChainEnd(int socket, u32 block) const;
    // Whether every image block the job programs gets a device block of its
    // own on the socket; else posts the line that names the first one that
    // does not and answers false.
    bool PlacesProgrammedBlocks(int socket);
    void BuildTableImage(int socket);
    // The first entry of the socket's list that names `block`, or kNoBlock.
    u32 EntryOf(int socket, u32 block) const;
    void PutField(u8* at, u32 value) const;
    // The table page of this page size, or kNoBlock when it has none.
    u32 TablePage() const;
    // The entries' byte offset in the table page.
    u32 EntryOffset() const;
    void PatchHeaderPage(const u8* table, u8* page) const;
    void PatchTablePage(int socket, u8* page) const;
    void PutCheckOfSector(u8* page, u32 sector) const;
    void ReadTableEntries(int socket, const u8* page);
};
