// Scheme "HUMAX UBI Style": the image's first block carries a partition
// table (per partition a range of image blocks and a range of device
// blocks). Each partition's image blocks go onto the good blocks of its
// device range, per socket. In a UBI partition the good blocks the image
// leaves over are written as empty UBI blocks (page 0 an erase-counter
// header, the rest erased), and so is an image block whose first page is
// erased. The header page carries the BCH-4 spare code.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "SchemeRegistration.h"
#include "SocketBuffers.h"

class BBMgr_HUMAXUBI : public BBMgr_Qualcomm {
    BB_SCHEME_CLASS(BBMgr_HUMAXUBI, BBMgr_Qualcomm)

    ~BBMgr_HUMAXUBI() override;

    // Reads and checks the image's partition table (refusing one that does
    // not fit the table format, the image or the device before any block
    // flag changes), selects the blocks to program, builds the header pages.
    void Initialize() override;
    // The socket maps built at power-up; kNoBlock where a socket has none.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    // The image page, except page 0 of an empty UBI block (the partition's
    // header page; the block's later pages are not programmed).
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    // The blank check asks for page 0 of each block, so it leaves out the
    // sockets on which an empty UBI block has no device block.
    int BBMDisturbBlankCheck() override;

    static constexpr u32 kMaxPartitions = 15;

    // One entry of the image's partition table.
    struct PartEntry {
        u32 LStart;  // image blocks before the partition's, counted from image block 1
        u32 LSize;   // image blocks of the partition
        u32 PStart;  // first device block
        u32 PSize;   // device blocks reserved for it
    };
    // Logical blocks [start, end] beyond the image data that stand for a UBI
    // partition's empty blocks; start > end when there are none.
    struct BlankRange {
        u32 start, end;
    };

    SocketBuffers<u32> m_BlockMap;
    HostBuffer<u8> m_ECHdrPage[kMaxPartitions];
    HostBuffer<u8> m_BlankPage;
    PartEntry m_PartTable[kMaxPartitions];
    BlankRange m_Blank_info[kMaxPartitions];
    u32 m_num_partitions;
    u32 m_tot_img_blks;
    u32 m_tot_real_img_blks;
    u8 IsUBIFS[kMaxPartitions];
    u32 blankdatacheck;
    u32 currentblocknum;
    u32 m_FirstDataBlk;

    // Builds every socket's map from its bad-block list, failing the sockets
    // on which a partition has too few good blocks.
    void MapBlocks();
    // The BCH-4 parity of each 512-byte sector of `page`'s main area into
    // its spare chunk.
    void CalculateSpareData(const u8* page, u8* spare) const;
    // The UBI header check value: `length` bytes fed from register `start`,
    // no final inversion.
    static u32 crc32(u32 start, const u8* buffer, int length);
    // The erase-counter header page of a partition whose first image block
    // carries `sequence` (4 bytes, image order) at byte 24.
    void BuildHeaderPage(u8* page, const u8* sequence);

private:
    void ReadPartitionTable();
    void CheckPartitionRanges(u32 p);
    void CheckDeviceRangesApart();
    void PlanBlankRanges();
    void CheckImageHolds(u32 blocks);
    void SelectBlocks();
    void BuildHeaderPages();
    void MapSocket(int socket);
    void MapPartition(int socket, u32 p);
    // The UBI partition whose image data (or, `blank`, whose empty blocks)
    // hold logical `block`; -1 for none.
    int UbiPartitionOfData(u32 block) const;
    int UbiPartitionOfBlank(u32 block) const;
    void ServeUbiDataPage(u32 block, u32 page, u32 p, u8* data[MAX_SOCKETS]);
    void ServeBlankBlockPage(u32 block, u32 page, u32 p, DATA_MODE_E& mode, u8* data[MAX_SOCKETS]);
    void LeaveOutUnmapped(u32 block, DATA_MODE_E& mode, u8* data[MAX_SOCKETS]) const;
    bool ImagePageErased(const u8* page) const;
    const u8* ReadImage(u64 offset, u32 length, u8* buffer) const;
    void AllocateErased(HostBuffer<u8>& page);
};
