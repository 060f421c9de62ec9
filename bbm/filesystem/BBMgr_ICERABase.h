// The layout shared by the two header-copy schemes (152 and 240): a run of
// header copies at the start of the device, each a checksummed header page
// (the device size and where the boot code copies are on this socket) and a
// bad-block bitmap page; the boot code copies skip-mapped past bad blocks in
// a boot area with spare blocks; then up to five file-system partitions,
// each skip-mapped inside its own room. The header and bitmap pages carry a
// code per 528-byte fragment in the spare area; the members differ only in
// that code and in one header field. In table style the bitmap pages are
// the bad-block table read back. On 16-bit devices every page is built,
// coded and read in byte order (the two bytes of each device word
// exchanged) and handed out in the device's order.
//
// Not a scheme of its own; its errors name this file.
#pragma once

#include "BadBlockMgr.h"
#include "SocketBuffers.h"

class BBMgr_ICERABase : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    static constexpr u32 kPartitions = 5;
    static constexpr u32 kFragmentBytes = 528;
    static constexpr u32 kBootCopyFields = 4;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // Header copy blocks: page 0 the header, page 1 the bitmap, per socket;
    // a socket on which the block is bad gets no page when that is allowed.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    // Fails the sockets with more bad blocks in the header copies, the boot
    // area or a partition than it can absorb.
    bool BadBlocksReadNotify() override;
    int BBMDisturbBlankCheck() override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) override;
    int BB_TableGetNumPages() override;
    int BB_GetBadBlockInfo(u8* badBlockInfo) override;

    // The header checksum over `length` bytes (whole 32-bit words).
    static u32 CalculateChecksumI4(const u8* buffer, int length);
    int FindFSPartition(int block) const;

    u32 m_RBAStart = 0, m_RBASize = 0, m_UBAStart = 0, m_UBASize = 0;
    int m_LastTablePage = -1;
    HostBuffer<u8> m_BadBlockInfo_p;
    u32 m_dwNumHeaderCpy = 0;
    u32 m_dwMaxBBallowedWithinHeaderArea = 0;
    u32 m_dwBootCodeBlocks = 0;
    u32 m_dwBootCodeCopies = 0;
    u32 m_dwImageFSStartBlock = 0;
    u32 m_FSPartStartBlk[kPartitions] = {};
    u32 m_FSPartDataBlks[kPartitions] = {};
    int m_FSPartBBMax[kPartitions] = {};
    u32 m_BootSpareBlks = 0;
    SocketBuffers<u8> m_HeaderPageBuf;
    SocketBuffers<u8> m_BitmapPageBuf;
    SocketBuffers<u8> m_EccPageBuf;

protected:
    virtual const char* ClassName() const = 0;
    // Spare bytes of one code slot (slots at main + 16k + 8).
    virtual u32 SlotBytes() const = 0;
    // Fills every code slot of a page (in the device's order) in place.
    virtual void FillCodeSlots(u8* page) = 0;
    // True when the codes stored in a page read back (in the device's
    // order) are the page's.
    virtual bool CodesMatch(u8* page) = 0;
    // Header fields beyond the common ones (socket's header page in `page`).
    virtual void WriteExtraHeaderFields(int socket, u8* page);

    u32 Fragments() const { return m_page_bytes / kFragmentBytes; }
    u32 SlotOffset(u32 fragment) const { return m_main_bytes + 16 * fragment + 8; }
    u32 BootCopyBlock(int socket, u32 logical);
    // A page between the device's order and byte order: on 16-bit devices
    // the two bytes of every word exchanged (its own inverse), else as it is.
    void ExchangeWordBytes(u8* page);

private:
    void ReadSettings();
    void DerivePartitions(u32 blocks);
    void CheckAreas();
    void CheckDevice();
    void SelectBlocks(u32 blocks);
    bool InUse(u32 k, u32 blocks) const;
    void AllocatePages(SocketBuffers<u8>& pages);
    void BuildHeaderPage(int socket, u32 block);
    void BuildBitmapPage(int socket);
    bool FailSocket(int socket, const char* line);
    void MergeBitmap(int socket, const u8* page);
};
