// Scheme "MTK WCT/SE2/CS5 Style V310": the layout is described inside the
// image. An IM File header at image offset 0 names the page and block size
// the image was built for and points to three tables: the boot regions, the
// images (code images, then file-system disks) and the control list of
// device blocks that later boot regions and code images are placed on.
// Per socket the scheme puts boot region 0 on the first good device blocks,
// the rest on good control-list positions, the file-system data blocks on
// their listed blocks or the group's reserved blocks, and image block 0 (the
// dummy block) on the highest good block, with a remark the mark check
// recognises on a later read. Pages are handed out in 528-byte sectors; the
// pages rebuilt per socket (boot layout, control block, list, space and
// block tables, patched mapping tables) get a fresh BCH code per sector.
//
// Everything read from the image is checked against the device and the
// control list before it sizes a loop, indexes a table or names a block.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"
#include "WctRegionHeader.h"

class BBMgr_MTK_WCT_V310 : public BBMgr_Qualcomm {
    BB_SCHEME_CLASS(BBMgr_MTK_WCT_V310, BBMgr_Qualcomm)

    BBMgr_MTK_WCT_V310(const BB_SCHEME_PARAMS& params, u32 markOffset);
    ~BBMgr_MTK_WCT_V310() override;

    static constexpr u32 kHeaderBytes = 48;
    static constexpr u32 kSectorMain = 512;
    static constexpr u32 kSectorSpare = 16;
    static constexpr u32 kUnmapped = 0xFFFFFFFF;

    // Image attribute bits.
    enum : u32 {
        ATTR_TABLE = 0x01,
        ATTR_FS = 0x04,
        ATTR_U_IMAGE = 0x10,
        ATTR_TABLE_PAGE1 = 0x20,
        ATTR_ROTATED = 0x40,
        ATTR_B_IMAGE = 0x80,
    };

    struct ImFileHeader {
        u32 pageSize, blockSize, ioWidth, FeatureSet, FDMVer, ECCVer, IMEXVer;
        u32 bootTableOffset, imageTableOffset, ctrlInfoOffset;
        u32 bootCount, imageCount;
    };
    struct tImage {
        u32 start, blocks, attr, maxBlks;
    };
    struct RemapRecord {
        u32 startPage, endPage, lastPage;
    };
    // One file-system region: its disk, first image block, header, map
    // blocks, and where its entries and table pages lie in the flat arrays.
    struct FsRegion {
        u32 disk;
        u32 first;
        WctRegionHeader header;
        u32 mapBlocks;
        u32 entriesAt;
        u32 tablePages;
        u32 pagesAt;
    };

    static const u16 kGoodBiDefault[2];
    static const u32 BI_OFFSET[2];
    static const char REMARK_PATTERN[];

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    using BBMgr_Skip::BlockNumTranslate;
    u32 NumBlocksProgGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS], ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_MarkQueryPage(int index, int block, int& page, u16* compareData, u16* compareMask) override;
    u16 BB_MarkAnalyzePageResult(int index, int block, u16* resultWords) override;
    int BB_MarkGetNumPages(int block) override;
    int BB_GetBadBlockInfo(u8* badBlockInfo) override;

    // The sector code of a built page, in place on one 528-byte sector.
    static void make_ecc_512_4bit_v31(u8* sector);
    // The sector layout: sector k = main bytes 512k.. then spare bytes 16k..
    void ConvertFormat(u8* destination, const u8* source) const;

    // ---- state (read by the tests) ----
    ImFileHeader m_header;
    HostBuffer<tImage> m_boot;
    HostBuffer<tImage> m_images;
    u32 m_codeImageCnt;
    u32 m_fsImageCnt;
    s32 m_UImageIdx;
    u32 m_ctrlSize;
    HostBuffer<u32> m_phyBlkIdx;
    HostBuffer<u8> m_biMask[2];
    HostBuffer<u8> m_realMark;  // per block, the sockets whose factory mark position is not erased
    HostBuffer<char> m_rmarkPattern;
    u16 m_goodBi1;
    SocketBuffers<u32> m_dwBlockMap;
    SocketBuffers<u32> m_ctrlPos;
    SocketBuffers<u8> m_blkUsed;
    SocketBuffers<u8> m_sktPage;
    HostBuffer<u8> m_pageBuf;
    HostBuffer<u8> m_sharedPage;
    SocketBuffers<RemapRecord> m_bootRemap;
    SocketBuffers<RemapRecord> m_codeRemap;
    u32 m_bootRgn1Start[MAX_SOCKETS];
    u32 m_bootEnd[MAX_SOCKETS];
    u32 m_bootLastPos[MAX_SOCKETS];
    u32 m_codeStartPos[MAX_SOCKETS];
    u32 m_image0LastPos[MAX_SOCKETS];
    // File-system regions.
    u32 m_fsRgnTotal;
    HostBuffer<FsRegion> m_fsRgn;
    HostBuffer<u32> m_fsRgnEntries;
    u32 m_fsTablePages;
    SocketBuffers<u8> m_fsMapPages;
    SocketBuffers<u32> m_fsMapBytes;
    HostBuffer<u32> m_RvdBlkIdx;
    u32 m_failed;  // sockets failed by this bad-block read

private:
    enum : u8 { kUsed = 1, kTakenByRegion0 = 2 };
    enum PageKind { kImagePage, kBrlyt, kCbr, kList, kSpace, kBlockTable, kFsMap };

    // Initialize, in order.
    void RefuseUnfitDevice();
    void ReadDescription();
    void CheckEntries(const tImage* entries, u32 count);
    void CheckControlList();
    void ClassifyImages();
    void InitFSData(u32 disks);
    void AllocateSocketState();
    void SelectBlocks();
    void ReadRemarkSettings();

    // Image reads: GetImageData's checks, then the converted values.
    void GetImageData(u64 offset, u8* destination, u32 length, bool mainOnly, bool values32, bool words16);
    void ExchangeWords(u8* bytes, u32 length) const;
    // A host buffer of `count` elements (at least one), every byte `fill`.
    template <class Buffer>
    void Take(Buffer& buffer, u32 count, u8 fill);
    [[noreturn]] void RefuseDescription(u16 line, const char* why);
    void EnableBlocks(u32 first, u32 end);
    void DisableBlocks(u32 first, u32 end);

    // Per-socket maps.
    bool MapSocket(int s);
    bool FailSocket(int s);
    bool BadBlockOverNum(int s, const tImage& entry);
    bool MakeLastGoodBlockTable(int s);
    bool MakeBootRemapTable(int s);
    bool MakeCodeRemapTable(int s);
    bool MakeFSRemapTable(int s);
    bool MakeRegionRemap(int s, const FsRegion& region);
    // The next position from `c` whose device block is usable; false at the list's end.
    bool NextUsablePosition(int s, u32& c);
    u32 PlacePosition(int s, u32 c);

    // Pages.
    PageKind KindOf(int s, u32 block, u32 page, u32& image) const;
    const FsRegion* MapRegionOf(u32 block) const;
    void BuildPage(int s, PageKind kind, u32 block, u32 page, u32 image, const u8* imagePage);
    void MakeBRLYTPage(u8* page, int s) const;
    void MakeCBRPage(u8* page, int s) const;
    void MakeListPage(u8* page, int s) const;
    void MakeSpacePage(u8* page, int s) const;
    int MakeMappingTablePage(u8* page, int s, u32 image, u32 p) const;
    void SealSectors(u8* page) const;
    void FillDummyPage(u32 page);
    bool BImageLast() const { return m_codeImageCnt && (m_images[m_codeImageCnt - 1].attr & ATTR_B_IMAGE); }
    // A little-endian value at device-stream byte `at` of an image-order page.
    void PutDev32(u8* page, u32 at, u32 value) const;
    void PutDev16(u8* page, u32 at, u16 value) const;
    u32 DevIndex(u32 at) const { return m_data_width == 16 ? (at ^ 1u) : at; }
    u32 Ppb() const { return m_pages_per_blk; }
    u32 Sectors() const { return m_page_bytes / (kSectorMain + kSectorSpare); }
};
