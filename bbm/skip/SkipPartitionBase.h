// What the "SMP Partition N" skip schemes share: partitions given in pages
// ("SMP Partition N Start/End/Length", converted to blocks), the image's
// logical blocks of each partition on the partition's good blocks in order,
// the blocks after a partition's data as its reserve, and a per-socket block
// map rebuilt at every power-up. A socket with more bad blocks in a
// partition than its reserve fails.
//
// Not a scheme of its own (it registers nothing and writes no destructor
// trace). The schemes keep what sets them apart: the partition count, which
// blocks they take out of programming, a mark-code list, partition 1's
// treatment and the pair range.
#pragma once

#include "BBMgr_Skip.h"
#include "PartitionMap.h"
#include "SocketBuffers.h"

class SkipPartitionBase : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static constexpr int kMaxPartitions = 28;

    // Returns the block maps and the mark-code list to the host.

    // Socket s gets entry `logical` of its block map; all ones for a block
    // outside every partition.
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    using BBMgr_Skip::BlockNumTranslate;
    // Every device block; the host's program selection decides which are written.
    u32 NumBlocksProgGet() override;
    // The base checks, then the block maps when no socket is lost.
    bool BadBlocksReadNotify() override;
    u16* GetSpecialBBmark() override;
    // No caller; kept with the partition fields it reads.
    bool IsPartitionUsed(u32 j) const;

    // Partition j (0-based) is "SMP Partition j + 1"; all in blocks.
    u32 m_PartStart[kMaxPartitions];
    u32 m_PartEnd[kMaxPartitions];  // inclusive
    u32 m_PartLength[kMaxPartitions];
    u32 m_PartSize[kMaxPartitions];  // End - Start + 1
    u32 m_PartBadBlocks[MAX_SOCKETS][kMaxPartitions];
    u32 m_PartCount = 0;
    HostBuffer<u16> m_SpecialBBmark_p;
    u32 m_PartReserve[kMaxPartitions];  // blocks after the data
    SocketBuffers<u32> m_BlockMap;

protected:
    // The settings part of the 28-partition members' Initialize: the
    // partitions, the mark-code list (its settings refused here as well,
    // before any block flag changes), every block outside the partitions'
    // data taken out of programming, the block maps.
    void InitializeMarkedPartitions(SourcePlace caller);
    // "SMP Partition Number" and the partitions up to it (at most
    // `maxPartitions`), in blocks. An End at or beyond the device end is
    // refused here: the partitions name blocks that get program flags.
    void ReadPartitions(u32 maxPartitions, SourcePlace caller);
    // Refuses a Length beyond its partition, a Start above its End and
    // partitions out of ascending order; sets the reserves.
    void RefuseBadLayout(SourcePlace caller);
    // Takes the reserve blocks of partitions `firstPartition` and up out of
    // programming, from the last partition down.
    void DeselectReserves(u32 firstPartition);
    // Takes every block before, between and after the partitions out of programming.
    void DeselectOutsidePartitions();
    void AllocateBlockMaps(SourcePlace caller);
    // The common 64-code mark list, built once (its settings read then).
    void BuildMarkCodes(SourcePlace caller);

    // Rebuilds the block maps from this power-up's lists (each scheme
    // passes its own place for the map's assertions).
    virtual void MapBlocks() = 0;
    void MapPartitionBlocks(SourcePlace caller);
    // Reserve blocks pushed past their partition's end get no device block:
    // there they would land on the next partition's data. (Members that
    // program a partition's reserve blocks would otherwise write two image
    // blocks to one device block.)
    void DropBlocksPastPartitionEnd(int socket, u32 partition);
    PartitionMap::Layout LayoutGet() const;
    // One event-log line and the socket's failure report.
    void FailShortSocket(int socket, u32 partition);
    static constexpr const char* kShortageLine = "Not enough blocks in partition %d on DUT%d \n";
};
