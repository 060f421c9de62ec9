// Scheme "Qualcomm Multiple Partition v2.1": the operator gives the number
// of partitions ("QMP Max Partitions", partitions counted from 0 in the
// setting names) and a data offset of whole image blocks that is not
// written; each partition's data go onto its good blocks in order. Also
// registered as 266 "QMP v2.1 Enhance".
#pragma once

#include "BBMgr_Qualcomm.h"
#include "PartitionMap.h"
#include "SocketBuffers.h"
#include "SchemeRegistration.h"

class BBMgr_QualcommMPF_21 : public BBMgr_Qualcomm {
    BB_SCHEME_CLASS(BBMgr_QualcommMPF_21, BBMgr_Qualcomm)

    ~BBMgr_QualcommMPF_21() override;

    // Reads and checks every setting before any block flag changes, selects
    // exactly the used partitions' data (shifted by the data offset),
    // allocates the maps and the 64-entry mark table.
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    using BBMgr_Skip::BlockNumTranslate;
    u32 NumBlocksProgGet() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    bool IsPartitionUsed(u32 j);

    // Host arrays of m_PartCount entries each.
    HostBuffer<u32> m_PartStart;  // all ones = partition unused
    HostBuffer<u32> m_PartEnd;
    HostBuffer<u32> m_PartLength;
    HostBuffer<u32> m_PartSize;
    SocketBuffers<u32> m_PartBadBlocks;
    u16* m_SpecialBBmark_p = nullptr;
    SocketBuffers<u32> m_BlockMap;
    u32 m_PartCount = 0;
    u32 m_DataOffset = 0;
    u32 m_DataOffsetBlocks = 0;
    u32 m_DefaultMarkWord = 0;  // spare word of the default mark position
    u32 m_MarkWord = 0;         // spare word of "BB Mark position"

protected:
    PartitionMap::Layout LayoutGet() const;
    virtual void MapBlocks();
    // The used partitions mapped onto every socket's map, a shortage named
    // at `caller`.
    void MapPartitions(const PartitionMap::MapOptions& options, SourcePlace caller);
    // The spare-area word of "BB Mark position" on a 16-bit device.
    virtual u32 MarkWordOf(u32 position) const { return position / 2; }

private:
    void ReadCountAndOffset();
    void AllocatePartitionArrays();
    void ReadPartitions();
    void ReadMarkPosition();
    void SelectPartitionData();
    void AllocateBlockMaps();
    void BuildMarkTable();
};
