// What the MediaTek file-transfer layouts hold in common: up to 16 partitions
// from "MTK Partition N ..." settings, a code area placed from device block 0
// and a file-system area of 256-block regions, each opened by a pattern block
// and filled with the data blocks the image's placement table assigns to it.
// Per socket it rebuilds the pages that tell the target where blocks went
// (boot header, list records, partition block tables, pattern pages).
//
// Not a scheme of its own: the file-transfer and FDM 4.5 schemes derive from
// it and add their settings, their code-area arrangement, their list pages
// and the spare layout they write.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "MtkSpareCodes.h"
#include "SocketBuffers.h"

class BBMgr_MtkFileTransBase : public BBMgr_Qualcomm {
public:
    static constexpr int kPartitions = 16;
    static constexpr u32 kRegionBlocks = 256;
    static constexpr u32 kRegionDataBlocks = 244;  // a region's capacity with no bad block
    static constexpr u32 kUnusedPartition = 0xFFFFFFFF;

    using BBMgr_Qualcomm::BBMgr_Qualcomm;
    // Returns the maps and page buffers to the host.
    ~BBMgr_MtkFileTransBase() override;

    // The socket's map entry; an unmapped block goes to the last device block.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    using BBMgr_Skip::BlockNumTranslate;
    // Every block that stays good with the maximum number of bad blocks.
    u32 NumBlocksProgGet() override;
    // The base checks, the file-system area's bad-block limit, then the maps.
    bool BadBlocksReadNotify() override;
    // The image page, or the socket's own page for the pages this layout
    // rebuilds (per-socket mode).
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;

    // Declared order fixed.
    u32 m_dwPartitionStartBlock[kPartitions];  // all ones = partition unused
    u32 m_dwPartitionSize[kPartitions];
    u32 m_dwPartitionCodeFlag[kPartitions];  // 0 = the file-system partition
    SocketBuffers<u32> m_dwBlockMap;          // image block -> device block, all ones = unmapped
    SocketBuffers<u8> m_PageBuf;
    u32 m_Codepart_num;     // C: code partitions before the file-system partition
    u32 m_FS_Start;         // F: first block of the file-system area (image and device)
    u32 m_region_num;       // R
    u32 m_logical_blk_num;  // L: file-system data blocks
    SocketBuffers<u32> m_BadBlksInRegion;
    u8 m_bFileSystem;

protected:
    // Builds the four block maps; true when no socket is left.
    virtual bool MapBlocks() = 0;
    // Rebuilds a page of the code area (block below F) into the four page
    // buffers from the image page; false leaves the image page.
    virtual bool BuildCodeAreaPage(u32 block, u32 page, const u8* image) = 0;
    // Writes the scheme's spare layout over a rebuilt page.
    virtual void SetSpare(u8* page, bool pattern, u32 value) = 0;
    // A line of the scheme's own file, for errors the shared operations
    // raise on its behalf.
    virtual SourcePlace SchemePlace() const = 0;
    // Whether the scheme traces its maps and pattern pages.
    virtual bool TracesLayout() const { return true; }
    // The partition's flag that asks for a block table when it is 1.
    virtual u32 TableFlag(int partition) const = 0;

    static const char* const kStartNames[kPartitions];
    static const char* const kSizeNames[kPartitions];
    static const char* const kCodeFlagNames[kPartitions];

    // Reads Start, Size and CodeFlag of every partition (all required) and
    // refuses a Start beyond the device.
    // `flagNames` and `flags` (`flagCount` tables) are the scheme's own
    // per-partition settings, read with each partition's three.
    void ReadPartitionSettings(const char* const* const flagNames[], u32* const flags[], int flagCount,
                               SourcePlace caller);
    // Picks the file-system partition: the first with CodeFlag 0; its count of
    // data blocks is fsDataBlocks[i]. Without one, or when it is unused, the
    // whole device is code area.
    void ChooseFileSystemArea(const u32 fsDataBlocks[kPartitions]);
    // Refuses page shapes the spare layouts and pages do not fit, and a
    // file-system area that does not fit the device or its own regions.
    void RefuseUnfitLayout(SourcePlace caller);
    // The maps, page buffers and region counts, once.
    void AllocateBuffers(SourcePlace caller);
    // Selects each code partition's first block, the pattern blocks, and
    // deselects the gap before the file-system area and everything after its
    // pattern blocks. The caller commits.
    void SelectProgramBlocks();

    // First image block after the code partitions (0 without one), at most F:
    // the blocks from here to F are the gap, never programmed.
    u32 CodeAreaEnd() const;
    // The socket's map entry of an image block; all ones outside the map.
    u32 MapEntry(int socket, u64 block) const;
    bool IsGood(int socket, u32 block) const { return ListedInRange(socket, block, block) == 0; }
    // Image blocks [first, end) on the (b + 1)-th good block from block 0.
    void MapCounted(int socket, u32 first, u32 end);
    // Fails a socket whose code blocks below CodeAreaEnd() reached the
    // file-system area (or the device end). True when no socket is left.
    bool FailCodeAreaOverrun(int socket);
    // The file-system area of one socket: region counts, pattern blocks and
    // the data blocks in their regions. True when no socket is left.
    // Placement values that no region holds, or that decrease or overfill a
    // region, are the image's fault: error 552 at `caller`.
    bool MapFileSystemArea(int socket, SourcePlace caller);
    // One event-log line, then the socket's failure; true when no socket is left.
    bool FailSocket(int socket, const char* line);

    // The list records of partitions first .. first + 9 from main byte 8:
    // the partition's first device block (0 from partition C on) and its
    // marker (ListMarker; null keeps the image's bytes).
    void PutListRecords(int socket, u32 firstPartition);
    virtual const char* ListMarker(int partition) const = 0;
    // The page of a partition that starts at `block` and carries a table,
    // when that page holds entries; false otherwise. With `firstDecides` the
    // first such partition decides, else the first whose page holds entries.
    bool BuildBlockTablePage(u32 block, u32 page, const u8* image, bool firstDecides);

    MtkSpareCodes::PageShape PageShape() const;
    // Copies the image page into every socket's buffer.
    void CopyImagePage(const u8* image);

    u32 m_failedByLayout;  // sockets this scheme failed at this bad-block read

private:
    void BuildBootHeaderPage(const u8* image);
    void BuildPatternPage(u32 region, const u8* image);
    u32 ReadPlacementValue(u32 dataBlock, SourcePlace caller);
    bool FindPatternBlocks(int socket, u32* patternBlock);
};
