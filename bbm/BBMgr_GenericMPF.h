// Scheme "Generic Multiple Partition": the partition layout of the Qualcomm
// multiple-partition scheme, selecting for programming exactly the data
// blocks of each used partition, with a fixed mark-code table.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "PartitionMap.h"

class BBMgr_GenericMPF : public BBMgr_Qualcomm {
public:
    BBMgr_GenericMPF(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlk, u32 blkBadMax, u32 mainWords, u32 spareWords,
                     FlashProgAPI* api, u8 dataWidth, u32 dieAvailLo, u32 dieDataLo, u32 dieAvailHi,
                     u32 dieDataHi, u32 wholeAvailSize, u32 markOffset);
    ~BBMgr_GenericMPF() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // Reads and checks the 48 partition settings, deselects every image block
    // and selects the data blocks of the used partitions, allocates the block
    // maps and the mark-code table.
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    using BBMgr_Skip::BlockNumTranslate;
    u32 NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;
    // True for pages of at most 512 words.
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
    u32 m_PartGap[PartitionMap::kMaxPartitions];  // not used by this scheme
    u32* m_BlockMap[MAX_SOCKETS];
    const char* m_PartLengthName[PartitionMap::kMaxPartitions];
    const char* m_PartStartName[PartitionMap::kMaxPartitions];
    const char* m_PartEndName[PartitionMap::kMaxPartitions];

protected:
    PartitionMap::Layout LayoutGet() const;

private:
    void ReadPartitionSettings();
    void SelectPartitionData();
};
