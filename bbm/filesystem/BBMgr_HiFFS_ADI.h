// Scheme 163: a HiFFS layout with a boot area. Image blocks 0-6 are the boot
// area, skip-mapped over device blocks 0-7 (block 7 of the image has no
// device block; boot blocks past "BootCode SizeBlock" are not written). The
// user area from block 8 is written one to one, each bad block replaced by a
// good block taken from the device's top. The reserved area at the device end
// (bad-block limit + "HiFFS Version" blocks) opens with the map blocks, the
// first good blocks of the area, whose pages hold the map sectors
// (HiFFSMapSector) with a Hamming code and a tag code in their spare area.
// The image stands for the map blocks by its blocks just after its user area.
#pragma once

#include "BadBlockMgr.h"
#include "SchemeRegistration.h"
#include "HostBuffer.h"

class BBMgr_ADI_HiFFS : public BadBlockMgr {
    BB_SCHEME_CLASS(BBMgr_ADI_HiFFS, BadBlockMgr)

    BBMgr_ADI_HiFFS(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_ADI_HiFFS() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // The spare area too on map blocks.
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    // Fails a socket with more bad boot blocks than the boot area's padding,
    // then maps the boot area, the map blocks and the replacements.
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    virtual bool BMPBufferGenerate();

    // Spare bytes 8-10: the sector's Hamming code; 11, 12, 14: the tag code.
    void SetSpareAreaValues(const u8* sector, u8* spare);

    u32 m_RBAStart = 0;
    u32 m_RBASize = 0;
    u32 m_UBASize = 0;
    u32 m_BytesPerPage = 0;
    u32 m_MapEntries = 0;
    u32* m_ReservedMap[MAX_SOCKETS] = {};
    u8* m_ErasedPage = nullptr;
    u8* m_MapPageBuf[MAX_SOCKETS] = {};
    u32* m_BootBlockMap[MAX_SOCKETS] = {};
    u32* m_MapBlockPos[MAX_SOCKETS] = {};
    u32 m_BootAreaBlks = 8;
    u32 m_BootCodeBlks = 0;
    u32 m_NumMapBlocks = 0;

private:
    void ReadSettings();
    void CheckLayout();
    void Allocate();
    void BootLoaderBlockMapGenerate();
    void PlaceMapBlocks(int socket);
    void Replace(int socket);
    bool IsMapImageBlock(u32 block) const { return block >= m_UBASize && block - m_UBASize < m_NumMapBlocks; }
    void BuildMapPage(int socket, u32 copy, u32 page);

    HostBuffer<u8> m_Store;
};
