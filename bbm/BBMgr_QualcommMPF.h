// Scheme "Qualcomm Multiple Partition style": the image laid out in up to 16
// partitions given by host settings. Each partition's data is written to the
// first good blocks of its device-block range on each socket; image blocks
// outside the partitions' data are not programmed. The scheme also hands the
// engine a special mark-code table for checking the image's spare words.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "PartitionMap.h"

class BBMgr_QualcommMPF : public BBMgr_Qualcomm {
public:
    BBMgr_QualcommMPF(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlk, u32 blkBadMax, u32 mainWords, u32 spareWords,
                      FlashProgAPI* api, u8 dataWidth, u32 dieAvailLo, u32 dieDataLo, u32 dieAvailHi,
                      u32 dieDataHi, u32 wholeAvailSize, u32 markOffset);
    ~BBMgr_QualcommMPF() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // Reads the 48 partition settings (all required), takes the image blocks
    // outside the partitions' data out of programming, allocates the block
    // maps and builds the mark-code table.
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    using BBMgr_Skip::BlockNumTranslate;
    u32 NumBlocksProgGet() override;
    // The base checks, then the block maps when a socket is left.
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    void MapBlocks();
    bool IsPartitionUsed(u32 j);

    u32 m_PartStart[PartitionMap::kMaxPartitions];
    u32 m_PartEnd[PartitionMap::kMaxPartitions];
    u32 m_PartLength[PartitionMap::kMaxPartitions];
    u32 m_PartSize[PartitionMap::kMaxPartitions];
    u32 m_PartBadBlocks[MAX_SOCKETS][PartitionMap::kMaxPartitions];
    u16* m_SpecialBBmark_p;
    u32 m_PartGap[PartitionMap::kMaxPartitions];
    u32* m_BlockMap[MAX_SOCKETS];
    const char* m_PartLengthName[PartitionMap::kMaxPartitions];
    const char* m_PartStartName[PartitionMap::kMaxPartitions];
    const char* m_PartEndName[PartitionMap::kMaxPartitions];

protected:
    PartitionMap::Layout LayoutGet() const;

private:
    void ReadPartitionSettings();
    void DeselectGaps();
    void BuildSpecialMarkTable();
};
