// What the WCT layouts hold in common: up to 16 partitions from the
// "MTK Partition N ..." settings (N from 0), leading code partitions placed
// from the first partition's start (counted past bad blocks, or within block
// budgets) and a file-system area behind them. The file-system area comes in
// two forms: 256-block regions opened by a pattern block (the older flash
// driver) or regions described by headers inside the image, with reserved
// blocks per group and a mapping table the scheme patches per socket.
// Per socket it rebuilds the pages that tell the target where blocks went:
// the boot header, the list header, space and list pages, the block tables
// of flagged partitions, the extended header, the pattern and mapping-table
// pages, each with a fresh spare area.
//
// Not a scheme of its own: the WCT schemes derive from it and state where
// their revisions differ through the hooks below.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "MtkSpareCodes.h"
#include "SocketBuffers.h"
#include "WctRegionHeader.h"

class BBMgr_MtkWctBase : public BBMgr_Qualcomm {
public:
    static constexpr int kPartitions = 16;
    static constexpr u32 kRegionBlocks = 256;
    static constexpr u32 kRegionDataBlocks = 244;
    static constexpr u32 kMaxRegions = 255;  // region numbers are 8 bits
    static constexpr u32 kExHeaderBytes = 128;
    static constexpr u32 kUnusedPartition = 0xFFFFFFFF;
    static constexpr u32 kFmd5 = 0x500;

    // Partition attribute bits.
    enum : u32 {
        ATTR_MFLASH = 0x01,     // first block carries a block table, list marker "ENFB"
        ATTR_RESB = 0x02,       // list marker "RESB"
        ATTR_FS_START = 0x04,   // feature mode 1: first file-system partition
        ATTR_FIRST_LIST = 0x08, // position also written to the first list record
        ATTR_U_IMAGE = 0x10,
        ATTR_TABLE_PAGE1 = 0x20,  // feature mode 1: the block table starts in page 1
        ATTR_ROTATED = 0x40,
        ATTR_B_IMAGE = 0x80,
    };

    // One replaced file-system data block (image-based regions).
    struct FSRemapRecord {
        u8 region;
        u16 entry;          // index of the replaced data entry in its region
        u8 group;
        u16 nextReserved;   // reserved ordinal + 1
        u16 reserved;       // index of the replacement entry / group count
    };
    // One image-described region: where it begins, its disk and header; the
    // map block (`log_blk_num`) and the bytes of its mapping table.
    struct RemapBlock {
        u32 log_blk_num;
        u32 mapping_table_size;
        u32 first;
        u32 disk;
        WctRegionHeader header;
    };

    using BBMgr_Qualcomm::BBMgr_Qualcomm;
    ~BBMgr_MtkWctBase() override;

    void Initialize() override;
    // The socket's map entry; an unmapped block goes to the last device block.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    using BBMgr_Skip::BlockNumTranslate;
    u32 NumBlocksProgGet() override;
    // The base checks, the file-system limit, then every socket's map.
    bool BadBlocksReadNotify() override;
    // The image page, or each socket's own page for the pages rebuilt here.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;

    // Declared order fixed.
    u32 m_dwPartitionStartBlock[kPartitions];
    u32 m_dwPartitionSize[kPartitions];
    u32 m_dwPartitionAttr[kPartitions];
    u32 m_dwPartitionMaxblocks[kPartitions];
    u32 m_ECCVersion;
    u32 m_FMDVersion;
    u32 m_Feature;
    u32 m_num_code_partitions;  // C
    u32 m_num_fs_partitions;
    u32 m_MapTableOffset;
    s32 m_UImageIdx;  // a U-Image accepted before a B-Image (revision 306), -1 none
    SocketBuffers<u32> m_dwBlockMap;
    SocketBuffers<u32> m_MapTableIdx;
    SocketBuffers<u8> m_PageBuf;
    HostBuffer<u8> m_pattern_data;
    SocketBuffers<u8> m_ExHeader;
    u32 m_FS_Start_L;
    u32 m_FS_Start_P;
    u32 m_FS_Blocks_P;
    u16 m_region_num;
    u32 m_logical_blk_num;
    SocketBuffers<u32> m_BadBlksInRegion;
    SocketBuffers<FSRemapRecord> m_FSRemapRec;
    u32 m_FSRemapCount[MAX_SOCKETS];
    HostBuffer<RemapBlock> m_logical_remap_blk;
    u32 m_HeaderBlocks;
    u8 m_bFileSystem;
    u16 m_ex_header0;
    u16 m_ex_header1;
    u32 m_ex_addr;
    HostBuffer<u8> m_ExHeaderImage;  // the extended header as the image holds it
    HostBuffer<u32> m_RegionEntries;  // work list: one region's entries
    HostBuffer<u32> m_RvdBlkIdx;      // work list: next reserved entry per group

protected:
    struct ControlLayout {
        u32 first;  // first partition index of the records
        u32 limit;  // records of partitions at or above it are empty
        u32 count;
    };

    // ---- where the revisions differ ----
    virtual SourcePlace SchemePlace() const = 0;
    // Feature mode 1 without a partition of attribute 0x04: every partition
    // is code and there is no file system (else refused).
    virtual bool ModeOneWithoutFileSystem() const = 0;
    // Each run of block flags committed on its own (else once at the end).
    virtual bool CommitsEachRun() const = 0;
    // Refuses code images that are not where the target looks for them.
    virtual void CheckCodeImages() = 0;
    // After FMD 5 code partition p of a socket is mapped.
    virtual void PartitionMapped(int socket, u32 partition) { (void)socket, (void)partition; }
    // The attribute bits that give a partition a block table in this mode.
    virtual u32 TableAttributes() const { return ATTR_MFLASH; }
    virtual ControlLayout ListLayout() const;
    virtual ControlLayout SpaceLayout() const;
    // The 16 bytes after the tenth space entry.
    virtual void PutSpaceImageRecord(int socket, u8* record) const;
    // A partition whose list record and space entry keep nothing of its own.
    virtual bool HiddenFromLists(u32 partition) const { (void)partition; return false; }
    // Page `page` of an extended-header block, per socket; false keeps the image.
    virtual bool BuildExHeaderPage(u32 page, const u8* image);

    // ---- shared services ----
    u32 FeatureMode() const { return m_Feature & 3; }
    bool Fmd5() const { return m_FMDVersion == kFmd5; }
    u32 Attr(u32 partition) const { return partition < m_Partitions ? m_dwPartitionAttr[partition] : 0; }
    // The position the control pages write for image block b: its device
    // block, or with FMD 5 its map-table index. All ones outside the map.
    u32 Pos(int socket, u64 block) const;
    u32 MapEntry(int socket, u64 block) const;
    // Positions of the extended header's fields, patched over `header`.
    void PatchExHeader(int socket, u8* header) const;
    // Copies the image page into every socket's buffer (word-exchanged on a
    // 16-bit device); FinishPages writes the spare layout and exchanges back.
    void CopyImagePage(const u8* image);
    void FinishPages(bool fileSystemPage, bool withSpare, u32 value);
    bool FailSocket(int socket, const char* line);
    u32 M() const { return m_main_bytes; }

    u32 m_Partitions;  // N
    u32 m_failedByLayout;

private:
    // Initialize, in order.
    void ReadSettings();
    void ReadPartitions();
    void RefuseUnfitLayout();
    void AllocateBuffers();
    void ReadImageLayout();
    void ReadFmd5Regions();
    void SetBlockFlags();
    void CommitRun();
    // A host buffer of `count` elements, every byte `fill` (553 at the
    // scheme's place on a null answer).
    template <class Buffer>
    void Take(Buffer& buffer, u32 count, u8 fill);
    bool ReadImage(u64 offset, u8* out, u32 length) const;
    u32 ReadImageLe32(u64 offset) const;
    // Entry `index` of the image's map table; false past the table or image.
    bool TryMapTableEntry(u32 index, u32& value) const;
    // One region's entry list into m_RegionEntries; false when the image is short.
    bool ReadRegionEntries(const RemapBlock& region);

    // Maps, per socket.
    bool CheckFileSystemLimit(int socket);
    bool MapSocket(int socket);
    bool MapCodeFmd4(int socket);
    bool MapCodeFmd5(int socket);
    bool PlaceCounted(int socket, u32 first, u32 end, u32 shift);
    bool PlaceBudget(int socket, u32 partition);
    u32 LastCodeBlock(int socket) const;
    // First block after every code partition.
    u32 CodePartitionsEnd() const;
    bool MapFileSystemFmd4(int socket);
    bool MapFileSystemFmd5(int socket);
    bool MapRegionFmd5(int socket, u32 region);
    bool FindMapBlock(int socket, const RemapBlock& region);
    bool IsGood(int socket, u32 block) const { return ListedInRange(socket, block, block) == 0; }
    bool FailSocketf(int socket, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Pages.
    bool BuildCodePage(u32 block, u32 page, const u8* image);
    bool BuildFileSystemPage(u32 block, u32 page, const u8* image);
    void BuildBootHeaderPage(const u8* image);
    void BuildListHeaderPage(const u8* image);
    void BuildListPage(const u8* image);
    void BuildSpacePage(const u8* image);
    void PutSpaceEntry(int socket, u8* entry, u32 partition, u32 limit) const;
    bool BuildBlockTablePage(u32 block, u32 page, const u8* image, u32 firstPartition);
    void BuildPatternPage(u32 region, const u8* image);
    bool BuildMappingTablePage(u32 block, u32 page, const u8* image);
    void SetSpare(u8* page, bool fileSystemPage, u32 value) const;
};
